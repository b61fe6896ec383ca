// A new user's first minutes: --help, -h and --version, the usage without
// arguments, and a run on a machine without a display or a session that says
// nothing on standard error and leaves nothing outside its folders.

#include "support/E2eSupport.h"
#include "support/Media.h"
#include "support/RunLog.h"
#include "support/Snapshot.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>

using namespace e2e;

namespace {

const std::string kVersionLine = std::string("PellixAnimationConsole ") + kVersion + "\n";
const char* const kUsageMark = "@USAGE@"; // stands for the usage text in the tables

// What standard error says of a working folder that does not exist.
#define NO_FOLDER(folder)                                                                                              \
    "PellixAnimationConsole: the working folder " folder " does not exist (create it, or give a folder of your "       \
    "own). Nothing was written.\n"

// The scratch workspace with an empty temporary folder of its own: Qt and the
// tool put what they make "in the temporary folder" into $TMPDIR.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ws.isValid());
        options.workingDirectory = ws.root();
        options.environment.insert("TMPDIR", ws.makeDir("tmp"));
    }

    ToolRun run(const QStringList& args) const { return RunProgram(BuiltTool(), args, options); }

    // The usage as --help prints it.
    QByteArray usage() const
    {
        const ToolRun help = run({"--help"});
        EXPECT_TRUE(help.normalExit()) << help.describe();
        return help.out;
    }

    Workspace ws;
    RunOptions options;
};

// ---------------------------------------------------------------------------
// Help, version and the usage

struct RequestCase {
    const char* name;
    QStringList args; // the tool runs in the workspace root
    int exitCode;
    const char* out; // kUsageMark: the usage
    const char* err;
};

void PrintTo(const RequestCase& c, std::ostream* out) { *out << c.name; }

const RequestCase kRequests[] = {
    {"Help", {"--help"}, 0, kUsageMark, ""},
    {"ShortHelp", {"-h"}, 0, kUsageMark, ""},
    {"Version", {"--version"}, 0, kVersionLine.c_str(), ""},
    {"NoArguments", {}, 0, "", kUsageMark},
    // Only these words, and only as the one argument, are requests: anything
    // else is a working folder, refused here since none of these folders exist.
    {"HelpInCapitals", {"--HELP"}, 1, kFailureText, NO_FOLDER("--HELP")},
    {"HelpWithOneDash", {"-help"}, 1, kFailureText, NO_FOLDER("-help")},
    {"HelpBesideAnotherArgument", {"--help", "--version"}, 1, kFailureText, NO_FOLDER("--help")},
    {"VersionBeforeTheOtherArguments", {"--version", "in", "out/anim.gif"}, 1, kFailureText, NO_FOLDER("--version")},
};

class RequestTest : public ConsoleTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(RequestTest, StreamExitStatusAndNothingCreated)
{
    const RequestCase& c = GetParam();
    const QByteArray usage = this->usage();
    ASSERT_TRUE(usage.startsWith("Usage: PellixAnimationConsole ")) << Quote(usage);
    const auto expected = [&usage](const char* text) { return text == kUsageMark ? usage : QByteArray(text); };
    const Tree before = SnapshotTree(ws.root());

    const ToolRun run = this->run(c.args);
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.exitCode, c.exitCode) << run.describe();
    EXPECT_EQ(run.out.toStdString(), expected(c.out).toStdString());
    EXPECT_EQ(run.err.toStdString(), expected(c.err).toStdString());

    EXPECT_TRUE(SameTree(before, SnapshotTree(ws.root())));
    EXPECT_EQ(ToStd(LogFilesUnder(ws.root())), ToStd({}));
}

INSTANTIATE_TEST_SUITE_P(Console, RequestTest, ::testing::ValuesIn(kRequests),
                         [](const ::testing::TestParamInfo<RequestCase>& info) { return info.param.name; });

TEST_F(ConsoleTest, UsageCoversArgumentsOptionsTypesFilesExitStatusAndTheManual)
{
    const QString usage = QString::fromUtf8(this->usage());
    const char* const wanted[] = {
        // arguments
        "Usage: PellixAnimationConsole WORKDIR IMAGEDIR OUTPUT [options]", "--help", "-h", "--version",
        // every option with its default
        "-FR, -fr RATE", "(default 16)", "-SF, -sf FACTOR", "(default 1.0)", "-IMG_DIM, -img-dim W H",
        "(default 800 600)", "-PELLIX_IMAGES FLAG", "(default 0)",
        // output types, and what sets a GIF's speed
        "gif ", "avi ", "mp4 ", "wmv ", "other ", "25 frames per second times 1/FACTOR", "-SF 2.5",
        // where the log and the capture files go
        "Files in WORKDIR", "PellixMovieConsole_Log.txt", "StdErrorFile_Movie.txt", "StdOutputFile_Movie.txt",
        // exit status and console texts
        "Exit status: 0 when the animation was made", "1 when not", "Animation created\nsuccessfully!!!",
        "Failed to create AVI", "PELLIX_EXIT_STATUS=always-1",
        // the manual
        "man PellixAnimationConsole"};
    for (const char* text : wanted)
        EXPECT_TRUE(usage.contains(QString::fromUtf8(text))) << "the usage lacks '" << text << "':\n"
                                                             << usage.toStdString();
    // It reads on an 80-column terminal.
    for (const QString& line : usage.split('\n'))
        EXPECT_LE(line.size(), 80) << line.toStdString();
}

// ---------------------------------------------------------------------------
// A run without a display and without a session (no XDG_RUNTIME_DIR)

struct PlatformCase {
    const char* name;
    const char* platform; // QT_QPA_PLATFORM; nullptr: the tool chooses
};

void PrintTo(const PlatformCase& c, std::ostream* out) { *out << c.name; }

const PlatformCase kPlatforms[] = {
    {"OffscreenChosenByTheTool", nullptr},
    {"MinimalPlatform", "minimal"},
};

class HeadlessRunTest : public ConsoleTest, public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(HeadlessRunTest, GifRunSaysNothingOnStandardErrorAndLeavesNothingElse)
{
    if (GetParam().platform)
        options.environment.insert("QT_QPA_PLATFORM", GetParam().platform);
    QString errors;
    ASSERT_TRUE(GenerateFrames(ws.in(), Names("frame_%1.png", 6), "testsrc=size=64x48:rate=5", &errors))
        << errors.toStdString();

    const ToolRun run = this->run({ws.work(), ws.in(), ws.out() + "/anim.gif", "-SF", "2.5"});
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.toStdString(), kSuccessText) << run.describe();
    EXPECT_EQ(run.err.toStdString(), "");

    // No runtime folder or anything else in the temporary folder; the output,
    // the log and the capture files where they belong.
    EXPECT_EQ(ToStd(FolderEntries(ws.path("tmp"))), ToStd({}));
    EXPECT_EQ(ToStd(FolderEntries(ws.root())), ToStd({"in", "out", "tmp", "work"}));
    EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd({"anim.gif"}));
    EXPECT_EQ(ToStd(LeftInWorkFolder(ws.work())), ToStd(kWorkAfterEncoder));
}

INSTANTIATE_TEST_SUITE_P(Console, HeadlessRunTest, ::testing::ValuesIn(kPlatforms),
                         [](const ::testing::TestParamInfo<PlatformCase>& info) { return info.param.name; });

// Only the missing session is made quiet: a runtime folder that is set but
// unfit still gets Qt's own warning, and the folder is left as it is.
TEST_F(ConsoleTest, QtStillWarnsAboutARuntimeFolderWithWrongPermissions)
{
    const QString runtime = ws.makeDir("runtime");
    const QFile::Permissions openToOthers = QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | openToOthers));
    options.environment.insert("XDG_RUNTIME_DIR", runtime);

    const ToolRun run = this->run({"--version"});
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.out.toStdString(), kVersionLine);
    EXPECT_TRUE(run.err.contains("QStandardPaths: wrong permissions on runtime directory")) << run.describe();
    EXPECT_EQ(QFileInfo(runtime).permissions() & openToOthers, openToOthers);
}

} // namespace
