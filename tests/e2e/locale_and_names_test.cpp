// The same movie in every locale and for every file name, end to end: -SF
// reads the same number under a locale that writes a decimal comma (built
// for the test with localedef), and paths or image names whose bytes are not
// valid UTF-8 (Latin-1 names, as old archives hold them) fail the run before
// anything is staged, leaving the sources as they were and no file under
// another name.

#include "support/BuiltLocale.h"
#include "support/E2eSupport.h"
#include "support/FakeEncoder.h"
#include "support/Media.h"
#include "support/RunLog.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace e2e;

namespace {

// ---------------------------------------------------------------------------
// Folders by their bytes: Qt's own listing cannot name these files.

// Every entry under `root` by its relative path's bytes: "dir", "link -> target"
// or "file\n" followed by the file's bytes.
using RawTree = QMap<QByteArray, QByteArray>;

void RawSnapshotInto(RawTree& tree, const QByteArray& root, const QByteArray& relative)
{
    DIR* folder = ::opendir(root + relative);
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = relative + "/" + name;
        struct stat info;
        if (::lstat(root + path, &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            tree.insert(path, "dir");
            RawSnapshotInto(tree, root, path);
        } else if (S_ISLNK(info.st_mode)) {
            char target[4096];
            const ssize_t size = ::readlink(root + path, target, sizeof target);
            tree.insert(path, "link -> " + QByteArray(target, size > 0 ? int(size) : 0));
        } else {
            std::ifstream in((root + path).constData(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            tree.insert(path, "file\n" + QByteArray::fromStdString(bytes));
        }
    }
    ::closedir(folder);
}

RawTree RawSnapshot(const QString& root)
{
    RawTree tree;
    RawSnapshotInto(tree, QFile::encodeName(root), QByteArray());
    return tree;
}

// The paths `after` holds that `before` does not, and those whose entry changed or went.
QList<QByteArray> ChangedPaths(const RawTree& before, const RawTree& after)
{
    QList<QByteArray> changed;
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (before.value(it.key()) != it.value())
            changed.append(it.key());
    }
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key()))
            changed.append(it.key());
    }
    return changed;
}

std::string Describe(const QList<QByteArray>& paths)
{
    std::string text;
    for (const QByteArray& path : paths)
        text += Quote(path) + " ";
    return text;
}

// Writes distinct bytes under each name into the folder (which must exist).
bool WriteRawFrames(const QByteArray& folder, const QList<QByteArray>& names)
{
    for (const QByteArray& name : names) {
        std::ofstream out((folder + "/" + name).constData(), std::ios::binary);
        out << "image bytes of " << name.constData();
        if (!out)
            return false;
    }
    return true;
}

// name(1), name(2), ... name(count): "f\xe9te_%1.png" -> f\xe9te_1.png, ...
QList<QByteArray> RawNames(const char* format, int first, int last)
{
    QList<QByteArray> names;
    for (int n = first; n <= last; ++n)
        names.append(QByteArray(format).replace("%1", QByteArray::number(n)));
    return names;
}

// The bytes U+FFFD takes in UTF-8: what Qt puts in place of bytes it cannot read.
const QByteArray kReplacement = "\xef\xbf\xbd";

// The tool beside the fake encoder, in a scratch folder whose sources are
// compared byte for byte before and after the run.
class NamesTest : public ToolBesideFakeEncoder {
protected:
    RunOptions Options() const
    {
        RunOptions options;
        options.workingDirectory = ws.root();
        options.environment = fakeEnvironment(ws.work());
        return options;
    }
    QByteArray At(const QByteArray& relative) const { return QFile::encodeName(ws.root()) + "/" + relative; }
    // The scratch folder less the tool copy and the encoder's records.
    RawTree Sources() const
    {
        RawTree tree = RawSnapshot(ws.root());
        for (auto it = tree.begin(); it != tree.end();)
            it = it.key().startsWith("/bin") || it.key().startsWith("/record") ? tree.erase(it) : std::next(it);
        return tree;
    }
};

// ---------------------------------------------------------------------------
// Image names that are not valid UTF-8: the run fails before staging.

struct ImageNamesCase {
    const char* name;
    QList<QByteArray> images; // in in/
    int unreadable;           // how many of them are not valid UTF-8
};

void PrintTo(const ImageNamesCase& c, std::ostream* out) { *out << c.name; }

const ImageNamesCase kImageNames[] = {
    {"TwelveLatin1FramesAndALogo", RawNames("f\xe9te_%1.png", 1, 12) << "logo.png", 12},
    {"SixLatin1AndSixUtf8FramesOfOneSeries", RawNames("f\xe9te_%1.png", 1, 6) + RawNames("f\xc3\xa9te_%1.png", 7, 12),
     6},
    {"OnlyLatin1Names", RawNames("f\xe9te_%1.png", 1, 12), 12},
    {"OneLatin1NameInASeries",
     RawNames("frame_%1.png", 1, 11) << "frame_\xe9"
                                        "12.png",
     1},
};

class ImageNamesTest : public NamesTest, public ::testing::WithParamInterface<ImageNamesCase> {};

TEST_P(ImageNamesTest, FailBeforeStagingAndTouchNothing)
{
    const ImageNamesCase& c = GetParam();
    ASSERT_TRUE(WriteRawFrames(QFile::encodeName(ws.in()), c.images));
    const RawTree before = Sources();

    const ToolRun run = RunProgram(tool, {ws.work(), ws.in(), ws.out() + "/anim.gif"}, Options());
    const RawTree after = Sources();

    const QString example = c.unreadable == 12 || c.unreadable == 6 ? "f\\xe9te_1.png" : "frame_\\xe912.png";
    const QString reason = c.unreadable == 1 ? "1 image name in " + ws.in() + " is not valid UTF-8 (\"" + example
            + "\"), so the tool cannot open that file; rename it to UTF-8, for example with convmv -f latin1 -t utf8 "
              "--notest"
                                             : QString::number(c.unreadable) + " image names in " + ws.in()
            + " are not valid UTF-8 (for example \"" + example
            + "\"), so the tool cannot open those files; rename them to UTF-8, for example with convmv -f latin1 -t "
              "utf8 --notest";
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.toStdString(), kFailureText);
    EXPECT_EQ(run.err.toStdString(),
              "PellixAnimationConsole: " + reason.toStdString() + " (the run log is " + ws.work().toStdString() + "/"
                  + kLogName + ")\n");
    const QStringList messages = LogIn(ws.work());
    EXPECT_TRUE(LogHoldsInOrder(messages,
                                {kCreator + "GetTheImages():End", kCreator + "CreateAVI():" + reason,
                                 kJob + "CreateMovie():AVI creation failed", kJob + "End"}));
    for (const QString& message : messages)
        EXPECT_FALSE(message.contains("RenameTheImageFiles") || message.contains("no frames found"))
            << message.toStdString();

    // Nothing staged, nothing encoded, the sources as they were, no file under another name.
    EXPECT_TRUE(calls().isEmpty());
    const QList<QByteArray> changed = ChangedPaths(before, after);
    for (const QByteArray& path : changed) {
        EXPECT_TRUE(path == "/work/" + QByteArray(kLogName) || path == "/work/" + QByteArray(kLockName))
            << "changed: " << Describe(changed);
    }
    for (auto it = after.begin(); it != after.end(); ++it)
        EXPECT_FALSE(it.key().contains(kReplacement)) << Quote(it.key());
}

INSTANTIATE_TEST_SUITE_P(LatinOneNames, ImageNamesTest, ::testing::ValuesIn(kImageNames),
                         [](const ::testing::TestParamInfo<ImageNamesCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Command-line paths that are not valid UTF-8: refused before anything is written.

struct PathCase {
    const char* name;
    QByteArray work; // relative to the scratch root; created
    QByteArray in;   // created, with three frames
    QByteArray output;
    const char* named; // what the failure names
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

const PathCase kPaths[] = {
    {"Latin1WorkingFolder", "w\xe9rk", "in", "out/anim.gif", "the working folder \"@/w\\xe9rk\" is"},
    {"Latin1ImageFolder", "work", "\xe9n", "out/anim.gif", "the image folder \"@/\\xe9n\" is"},
    {"Latin1Output", "work", "in", "out/o_F\xeate.gif", "the output \"@/out/o_F\\xeate.gif\" is"},
    {"Latin1ImageFolderAndOutput", "work", "\xe9n", "out/o_F\xeate.gif",
     "the image folder \"@/\\xe9n\" and the output \"@/out/o_F\\xeate.gif\" are"},
};

class PathsTest : public NamesTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PathsTest, AreRefusedBeforeAnythingIsWritten)
{
    const PathCase& c = GetParam();
    ASSERT_TRUE(::mkdir(At(c.work), 0755) == 0 || c.work == "work");
    ASSERT_TRUE(::mkdir(At(c.in), 0755) == 0 || c.in == "in");
    ASSERT_TRUE(WriteRawFrames(At(c.in), {"frame_1.png", "frame_2.png", "frame_3.png"}));
    const RawTree before = Sources();

    const ToolRun run = RunProgramWithBytes(tool, {At(c.work), At(c.in), At(c.output)}, Options());
    const RawTree after = Sources();

    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.toStdString(), kFailureText);
    const bool one = !QByteArray(c.named).endsWith("are");
    const QString expected = QString("PellixAnimationConsole: ") + QString(c.named).replace("@", ws.root())
        + (one ? " not valid UTF-8, so the tool cannot name it exactly; use a UTF-8 name"
               : " not valid UTF-8, so the tool cannot name them exactly; use UTF-8 names")
        + " (convmv -f latin1 -t utf8 --notest NAME renames an existing file or folder). Nothing was written.\n";
    EXPECT_EQ(run.err.toStdString(), expected.toStdString());
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_TRUE(ChangedPaths(before, after).isEmpty()) << "changed: " << Describe(ChangedPaths(before, after));
}

INSTANTIATE_TEST_SUITE_P(LatinOnePaths, PathsTest, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// -SF reads the same number in every locale, with a point or a comma.

enum class Locale { CUtf8, German, GermanNumbersOnly };

struct FactorCase {
    Locale locale;
    const char* value;
    const char* setpts; // what the GIF's second run is given
};

const FactorCase kFactors[] = {
    {Locale::CUtf8, "2.5", "setpts=2.5*PTS"},
    {Locale::CUtf8, "2,5", "setpts=2.5*PTS"},
    {Locale::German, "2.5", "setpts=2.5*PTS"},
    {Locale::German, "2,5", "setpts=2.5*PTS"},
    {Locale::German, "0.5", "setpts=0.5*PTS"},
    {Locale::German, "0,5", "setpts=0.5*PTS"},
    {Locale::GermanNumbersOnly, "0.5", "setpts=0.5*PTS"},
    {Locale::GermanNumbersOnly, "2,5", "setpts=2.5*PTS"},
};

// The variables that put the tool under the locale; false (with the reason) when it cannot be built.
bool LocaleEnvironment(Locale locale, QMap<QString, QString>* environment, QString* unavailable)
{
    if (locale == Locale::CUtf8)
        return true;
    const BuiltLocale& german = BuiltLocale::German();
    if (!german.isValid()) {
        *unavailable = german.error();
        return false;
    }
    environment->insert("LOCPATH", german.path());
    // An empty LC_ALL counts as unset.
    environment->insert("LC_ALL", locale == Locale::German ? german.name() : QString());
    if (locale == Locale::GermanNumbersOnly)
        environment->insert("LC_NUMERIC", german.name());
    return true;
}

const char* NameOf(Locale locale)
{
    return locale == Locale::CUtf8 ? "LC_ALL=C.UTF-8"
        : locale == Locale::German ? "LC_ALL=de_DE.UTF-8"
                                   : "LC_NUMERIC=de_DE.UTF-8";
}

class FactorTest : public ToolBesideFakeEncoder {};

// One program for every row: the locale is built once.
TEST_F(FactorTest, ReadsTheSameNumberInEveryLocale)
{
    WriteFakeFrames(ws.in(), Names("frame_%1.png", 7));
    QString unavailable;
    for (const FactorCase& c : kFactors) {
        SCOPED_TRACE(std::string(NameOf(c.locale)) + ", -SF " + c.value);
        RunOptions options;
        options.environment = fakeEnvironment(ws.work());
        if (!LocaleEnvironment(c.locale, &options.environment, &unavailable))
            continue;
        const int before = calls().size();
        const ToolRun run = RunProgram(tool, {ws.work(), ws.in(), ws.out() + "/anim.gif", "-SF", c.value}, options);
        ASSERT_TRUE(run.normalExit()) << run.describe();
        ASSERT_EQ(run.out.toStdString(), kSuccessText) << run.describe();
        const QList<EncoderCall> recorded = calls();
        ASSERT_EQ(recorded.size(), before + 2);
        const QStringList& args = recorded.last().args;
        EXPECT_EQ(args.filter(QString(c.setpts) + ",").size(), 1) << args.join(' ').toStdString();
    }
    if (!unavailable.isEmpty())
        GTEST_SKIP() << "the German rows: " << unavailable.toStdString();
}

// ---------------------------------------------------------------------------
// With the real encoder: the README's own example under a German locale.

// One program for both spellings: the locale is built once.
TEST(GermanGif, PlaysAtTenFramesPerSecondWithPointOrComma)
{
    RunOptions options;
    QString unavailable;
    if (!LocaleEnvironment(Locale::German, &options.environment, &unavailable))
        GTEST_SKIP() << unavailable.toStdString();
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    const int frames = 12;
    QString errors;
    ASSERT_TRUE(GenerateFrames(ws.in(), Names("frame_%1.png", frames), kBarSource, &errors)) << errors.toStdString();

    for (const char* factor : {"2.5", "2,5"}) {
        SCOPED_TRACE(std::string("-SF ") + factor);
        const QString gif = ws.out() + "/anim.gif";
        const ToolRun run = RunProgram(BuiltTool(), {ws.work(), ws.in(), gif, "-SF", factor}, options);
        ASSERT_TRUE(run.normalExit()) << run.describe();
        ASSERT_EQ(run.out.toStdString(), kSuccessText) << run.describe();

        // Each frame's duration in seconds, as ffprobe reads its packets.
        const QList<double> durations = ProbeEntries(gif, "packet=duration_time", &errors);
        ASSERT_EQ(durations.size(), frames) << errors.toStdString();
        // Ten frames take one second. A GIF counts delays in hundredths while
        // the time stamps count in 25ths, so single frames may show 0.08 or 0.12 s.
        double tenFrames = 0;
        for (int k = 0; k < 10; ++k) {
            tenFrames += durations[k];
            EXPECT_GE(durations[k], 0.079) << "frame " << k + 1;
            EXPECT_LE(durations[k], 0.121) << "frame " << k + 1;
        }
        EXPECT_NEAR(tenFrames, 1.0, 0.005);
    }
}

} // namespace
