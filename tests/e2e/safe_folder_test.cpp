// A working folder another user could write in is refused before anything
// is written there; whatever stands under the tool's own names (the log, the
// capture files, the lock, the palette) and is not a regular file fails the
// run, is left as it is, and nothing it leads to is touched; an output that is
// one of the frames, the log or a capture file fails before anything is staged.
// Rows that hand a folder to another user need root (CI runs as root).

#include "support/E2eSupport.h"
#include "support/FakeEncoder.h"
#include "support/RunLog.h"
#include "support/Snapshot.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace e2e;

namespace {

const uid_t kNobody = 65534;
const gid_t kNogroup = 65534;
// Bounds a hang only: a run that waits on a FIFO would be killed here and fail the row.
const int kBoundMs = 60000;

const QString kJobFailed = kJob + "CreateMovie():AVI creation failed";

// The one line a failed run writes on standard error.
QString StderrLine(const QString& text) { return "PellixAnimationConsole: " + text + "\n"; }
// The line of a run refused before it wrote anything.
QString RefusedLine(const QString& reason) { return reason + ". Nothing was written."; }

// Root's own group is private when nobody else is in it: listed, or as their own group.
QString RootGroupNotPrivate()
{
    const group* root = ::getgrgid(0);
    if (!root || QString(root->gr_name) != "root")
        return "group 0 is not named root";
    for (char** member = root->gr_mem; member && *member; ++member) {
        if (QString(*member) != "root")
            return QString("user %1 is a member of group root").arg(*member);
    }
    ::setpwent();
    QString other;
    while (const passwd* user = ::getpwent()) {
        if (user->pw_gid == 0 && user->pw_uid != 0)
            other = QString("user %1 has group root as its own").arg(user->pw_name);
    }
    ::endpwent();
    return other;
}

class SafeFolderTest : public ToolBesideFakeEncoder {
protected:
    void SetUp() override
    {
        ToolBesideFakeEncoder::SetUp();
        WriteFakeFrames(ws.in(), kFrames);
    }

    ToolRun runTool(const QStringList& args) const
    {
        RunOptions options;
        options.workingDirectory = ws.root();
        options.environment = fakeEnvironment(ws.work());
        options.timeoutMs = kBoundMs;
        return RunProgram(tool, args, options);
    }
    QStringList gifArgs(const QString& work) const { return {work, ws.in(), ws.out() + "/anim.gif"}; }

    // A refused run: failure text, one line on standard error, no encoder run.
    void ExpectRefused(const ToolRun& run, const QString& line) const
    {
        ASSERT_TRUE(run.finished) << "still running at the test's bound: " << run.describe();
        ASSERT_TRUE(run.normalExit()) << run.describe();
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out.toStdString(), kFailureText) << run.describe();
        EXPECT_EQ(run.err.toStdString(), StderrLine(line).toStdString());
        EXPECT_TRUE(calls().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(ws.out() + "/anim.gif"));
    }

    const QStringList kFrames = Names("frame_%1.png", 3);
};

// ---------------------------------------------------------------------------
// The working folder

struct FolderCase {
    const char* name;
    bool needsRoot;
    void (*arrange)(const QString& work); // work exists (0755, the runner's) when this is called
    const char* rule;                     // after "the working folder <work> "; nullptr: taken
    bool chmodAdvice;
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

void Chmod(const QString& path, mode_t mode) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); }
void Chown(const QString& path, uid_t user, gid_t group)
{
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user, group), 0);
}

const FolderCase kFolderCases[] = {
    {"WritableByEveryone", false, [](const QString& work) { Chmod(work, 0777); },
     "is writable by every user, who could plant links there", true},
    {"WritableByASharedGroup", true,
     [](const QString& work) {
         Chown(work, ::geteuid(), kNogroup);
         Chmod(work, 0775);
     },
     "is writable by the group nogroup, which is not your own private group", true},
    {"AnotherUsersFolder", true, [](const QString& work) { Chown(work, kNobody, kNogroup); },
     "belongs to another user (uid 65534), who could plant links there", false},
    {"Missing", false, [](const QString& work) { ASSERT_TRUE(QDir(work).removeRecursively()); }, "does not exist",
     false},
    {"WritableByTheRunnersPrivateGroup", true,
     [](const QString& work) {
         Chown(work, 0, 0);
         Chmod(work, 0775);
     },
     nullptr, false},
};

class WorkingFolderTest : public SafeFolderTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(WorkingFolderTest, RefusedBeforeAnythingIsWrittenThere)
{
    const FolderCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "handing the folder to another user or group needs root";
    if (!c.rule) {
        const QString notPrivate = RootGroupNotPrivate();
        if (!notPrivate.isEmpty())
            GTEST_SKIP() << "root's group is not private here: " << notPrivate.toStdString();
    }
    const QString work = ws.work();
    c.arrange(work);
    const Tree sources = SnapshotTree(ws.in());
    const Tree before = SnapshotTree(ws.root(), {"bin", "record"});

    const ToolRun run = runTool(gifArgs(work));

    if (!c.rule) {
        ASSERT_TRUE(run.normalExit()) << run.describe();
        EXPECT_EQ(run.out.toStdString(), kSuccessText) << run.describe();
        EXPECT_EQ(ToStd(LeftInWorkFolder(work)), ToStd(kWorkAfterEncoder));
        return;
    }
    const QString advice = c.chmodAdvice      ? "chmod go-w " + work + ", or give a folder of your own"
        : QString(c.rule) == "does not exist" ? QString("create it, or give a folder of your own")
                                              : QString("give a folder of your own");
    ExpectRefused(run, RefusedLine("the working folder " + work + " " + c.rule + " (" + advice + ")"));
    EXPECT_TRUE(SameTree(before, SnapshotTree(ws.root(), {"bin", "record"})));
    EXPECT_TRUE(SameTree(sources, SnapshotTree(ws.in())));
}

INSTANTIATE_TEST_SUITE_P(SafeFolder, WorkingFolderTest, ::testing::ValuesIn(kFolderCases),
                         [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

// /tmp itself is writable by every user (the sticky bit keeps others from
// removing what is there, not from planting links under names not yet there).
TEST_F(SafeFolderTest, TmpItselfIsRefused)
{
    const QStringList names = {kLogName, kStdErrName, kStdOutName, kLockName, "_tlp_palette_.png"};
    const auto stateOfNames = [&names] {
        QStringList states;
        for (const QString& name : names) {
            const QFileInfo entry("/tmp/" + name);
            states.append(name
                          + (entry.exists() || entry.isSymLink()
                                 ? " " + entry.lastModified().toString(Qt::ISODateWithMs)
                                 : QString(" absent")));
        }
        return states;
    };
    const QStringList before = stateOfNames();

    const ToolRun run = runTool(gifArgs("/tmp"));

    ExpectRefused(run,
                  RefusedLine("the working folder /tmp is writable by every user, who could plant links there "
                              "(a shared folder: give one of your own, made with mkdir -m 700 ~/pellix-work)"));
    EXPECT_EQ(ToStd(stateOfNames()), ToStd(before));
}

// A help request is still answered in a folder the tool may not write in.
TEST_F(SafeFolderTest, HelpIsAnsweredWhateverTheFolder)
{
    const ToolRun run = runTool({ws.path("missing/gif")});
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.toStdString(), "\nUsage:\nExecutable InputFolder OutputFile <-FR value> \nFR - Frame Rate\n\n");
    EXPECT_EQ(run.err.toStdString(), "");
    EXPECT_FALSE(QFileInfo::exists(ws.path("missing")));
}

// ---------------------------------------------------------------------------
// Entries planted under the tool's own names

enum class Plant { LinkToAFile, LinkToANewName, Fifo, Folder };

struct PlantCase {
    std::string name;
    const char* file; // the tool's own name the entry stands under
    Plant plant;
};

void PrintTo(const PlantCase& c, std::ostream* out) { *out << c.name; }

const char* KindText(Plant plant)
{
    switch (plant) {
    case Plant::LinkToAFile:
    case Plant::LinkToANewName: return "a symbolic link";
    case Plant::Fifo: return "a FIFO";
    case Plant::Folder: return "a folder";
    }
    return "";
}

// Every kind of entry under every one of the tool's own names.
std::vector<PlantCase> PlantCases()
{
    const std::pair<const char*, const char*> files[] = {
        {"Log", "PellixMovieConsole_Log.txt"},
        {"ErrorCapture", "StdErrorFile_Movie.txt"},
        {"OutputCapture", "StdOutputFile_Movie.txt"},
        {"Lock", ".PellixAnimationConsole.lock"},
        {"Palette", "_tlp_palette_.png"},
    };
    const std::pair<const char*, Plant> kinds[] = {{"LinkToAFile", Plant::LinkToAFile},
                                                   {"LinkToANewName", Plant::LinkToANewName},
                                                   {"Fifo", Plant::Fifo},
                                                   {"Folder", Plant::Folder}};
    std::vector<PlantCase> cases;
    for (const auto& [label, file] : files) {
        for (const auto& [kind, plant] : kinds)
            cases.push_back({std::string(label) + kind, file, plant});
    }
    return cases;
}

class PlantedEntryTest : public SafeFolderTest, public ::testing::WithParamInterface<PlantCase> {
protected:
    // The runner's own files elsewhere, where a planted link leads.
    QString victim() const { return ws.path("victims/precious.txt"); }
    QString newName() const { return ws.path("victims/new.txt"); }

    void plant(const QString& path, Plant kind) const
    {
        switch (kind) {
        case Plant::LinkToAFile: ASSERT_TRUE(QFile::link(victim(), path)); break;
        case Plant::LinkToANewName: ASSERT_TRUE(QFile::link(newName(), path)); break;
        case Plant::Fifo: ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); break;
        case Plant::Folder: ASSERT_TRUE(QDir().mkpath(path + "/inside")); break;
        }
    }
};

TEST_P(PlantedEntryTest, RunFailsNamingItAndNothingItLeadsToIsTouched)
{
    const PlantCase& c = GetParam();
    ws.makeDir("victims");
    ws.writeFile("victims/precious.txt", "a file of the runner's own\n");
    const QString planted = ws.work() + "/" + c.file;
    plant(planted, c.plant);
    const Tree victims = SnapshotTree(ws.path("victims"));
    const Tree sources = SnapshotTree(ws.in());
    const QByteArray plantedBefore = SnapshotTree(ws.work()).value(c.file);

    const ToolRun run = runTool(gifArgs(ws.work()));

    const bool isLog = QString(c.file) == kLogName;
    const QString refusal = planted + " is " + KindText(c.plant) + ", not a regular file";
    ExpectRefused(run, isLog ? RefusedLine(refusal) : refusal + " (the run log is " + ws.work() + "/" + kLogName + ")");

    // What was planted stands as it was; where it leads, nothing changed or appeared.
    EXPECT_EQ(SnapshotTree(ws.work()).value(c.file).toStdString(), plantedBefore.toStdString());
    EXPECT_TRUE(SameTree(victims, SnapshotTree(ws.path("victims"))));
    EXPECT_TRUE(SameTree(sources, SnapshotTree(ws.in())));

    // Nothing staged is left, and nothing but the tool's own files appeared.
    for (const QString& name : LeftInWorkFolder(ws.work()))
        EXPECT_TRUE(QStringList({kLogName, kStdErrName, kStdOutName, c.file}).contains(name)) << name.toStdString();
    if (isLog) {
        EXPECT_EQ(ToStd(FolderEntries(ws.work())), ToStd({c.file}));
        return;
    }
    const QStringList messages = LogIn(ws.work());
    const QString failed = QString(c.file) == kLockName ? kJob + "CreateMovie():" + refusal
        : QString(c.file) == "_tlp_palette_.png"        ? kCreator + "CreateAVI():" + refusal
                                                        : kRunner + "failed: " + refusal;
    const bool isCapture = QString(c.file) == kStdErrName || QString(c.file) == kStdOutName;
    if (!isCapture) {
        EXPECT_TRUE(LogHoldsInOrder(messages, {failed, kJobFailed, kJob + "End"}));
        return;
    }
    // The encoder never ran: its exit-code line still stands, with the value
    // for a process that never ran, and the job's last line says it was not run.
    EXPECT_TRUE(LogHoldsInOrder(messages,
                                {"Process Exit Code : 0", failed,
                                 kCreator
                                     + "CreateAVI():the encoder was not run (a capture file could "
                                       "not be opened), no animation was made",
                                 kJobFailed, kJob + "End"}))
        << messages.join('\n').toStdString();
    EXPECT_FALSE(messages.contains(kCreator + "CreateAVI():encoder failed, no animation was made"));
}

INSTANTIATE_TEST_SUITE_P(SafeFolder, PlantedEntryTest, ::testing::ValuesIn(PlantCases()),
                         [](const ::testing::TestParamInfo<PlantCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// An output that is one of the files the job must keep

struct OutputCase {
    const char* name;
    const char* output; // "@IN@": the image folder, "@W@": the working folder, "@OUT@": out/
    const char* kept;   // the file named as the one the output is
    const char* role;
    void (*arrange)(const QString& in, const QString& out);
};

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

const OutputCase kOutputCases[] = {
    {"SamePathAsAFrame", "@IN@/s_12.gif", "@IN@/s_12.gif", "the frame", [](const QString&, const QString&) {}},
    {"LinkToAFrame", "@OUT@/link.gif", "@IN@/s_12.gif", "the frame",
     [](const QString& in, const QString& out) { ASSERT_TRUE(QFile::link(in + "/s_12.gif", out + "/link.gif")); }},
    {"HardLinkToAFrame", "@OUT@/hard.gif", "@IN@/s_7.gif", "the frame",
     [](const QString& in, const QString& out) {
         ASSERT_EQ(
             ::link(QFile::encodeName(in + "/s_7.gif").constData(), QFile::encodeName(out + "/hard.gif").constData()),
             0);
     }},
    {"TheRunLog", "@W@/PellixMovieConsole_Log.txt", "@W@/PellixMovieConsole_Log.txt", "the run log",
     [](const QString&, const QString&) {}},
    {"ACaptureNotMadeYet", "@OUT@/../work/StdErrorFile_Movie.txt", "@W@/StdErrorFile_Movie.txt", "the capture file",
     [](const QString&, const QString&) {}},
};

class OutputIsKeptFileTest : public SafeFolderTest, public ::testing::WithParamInterface<OutputCase> {
protected:
    QString expand(QString text) const
    {
        return text.replace("@IN@", ws.in()).replace("@W@", ws.work()).replace("@OUT@", ws.out());
    }
};

TEST_P(OutputIsKeptFileTest, FailsBeforeAnythingIsStagedNamingBoth)
{
    const OutputCase& c = GetParam();
    WriteFakeFrames(ws.in(), Names("s_%1.gif", 12));
    for (const QString& name : kFrames)
        QFile::remove(ws.in() + "/" + name);
    c.arrange(ws.in(), ws.out());
    const Tree sources = SnapshotTree(ws.in());
    const QString output = expand(c.output);

    const ToolRun run = runTool({ws.work(), ws.in(), output});

    const QString reason =
        "the output " + output + " is " + c.role + " " + expand(c.kept) + ", which the movie would overwrite";
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.out.toStdString(), kFailureText) << run.describe();
    EXPECT_EQ(run.err.toStdString(),
              StderrLine(reason + " (the run log is " + ws.work() + "/" + kLogName + ")").toStdString());
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_TRUE(SameTree(sources, SnapshotTree(ws.in())));
    EXPECT_EQ(ToStd(LeftInWorkFolder(ws.work())), ToStd({kLogName}));
    const QStringList messages = LogIn(ws.work());
    EXPECT_TRUE(
        LogHoldsInOrder(messages, {kCreator + "GetTheImages():End", kCreator + "CreateAVI():" + reason, kJobFailed}));
    EXPECT_FALSE(messages.contains(kCreator + "RenameTheImageFiles():Start"));
}

INSTANTIATE_TEST_SUITE_P(SafeFolder, OutputIsKeptFileTest, ::testing::ValuesIn(kOutputCases),
                         [](const ::testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

} // namespace
