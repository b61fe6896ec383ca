// What a shell, a script or a batch sees of a run: the exit status by
// outcome (and the switch that keeps the earlier status), a word on standard
// error for every argument the run does not use, with the movie as it would
// be without them, and a missing image folder named as such.

#include "support/E2eSupport.h"
#include "support/FakeEncoder.h"
#include "support/RunLog.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace e2e;

const QStringList kThreeFrames = {"frame_1.png", "frame_2.png", "frame_3.png"};

// The tool copy beside the fake encoder, run in the scratch root with three frames in in/.
class ScriptingTest : public ToolBesideFakeEncoder {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ToolBesideFakeEncoder::SetUp());
        WriteFakeFrames(ws.in(), kThreeFrames);
    }

    // "@R@" in an argument stands for the scratch root.
    ToolRun runTool(const QStringList& args, const QMap<QString, QString>& environment = {}) const
    {
        RunOptions options;
        options.workingDirectory = ws.root();
        options.environment = fakeEnvironment(ws.work());
        options.environment.insert(environment);
        QStringList expanded;
        for (QString arg : args)
            expanded.append(arg.replace("@R@", ws.root()));
        return RunProgram(tool, expanded, options);
    }

    // Every encoder call's arguments, the run's own temporary movie beside `output` written as "OUTPUT".
    QList<QStringList> encoderArgs(const QString& output) const
    {
        QList<QStringList> lists;
        for (const EncoderCall& call : calls()) {
            QStringList args = call.args;
            for (QString& arg : args) {
                if (IsTemporaryFor(arg, output))
                    arg = "OUTPUT";
            }
            lists.append(args);
        }
        return lists;
    }
};

// ---------------------------------------------------------------------------
// The exit status tells the outcome

struct StatusCase {
    const char* name;
    std::vector<const char*> args; // "@R@": the scratch root
    const char* fakeMode;
    const char* statusSwitch; // PELLIX_EXIT_STATUS; nullptr: unset
    int status;
    const char* console;
};

void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

#define JOB(output) "@R@/work", "@R@/in", "@R@/out/" output

const char* const kGifHelp = "\nUsage:\nExecutable InputFolder OutputFile <-FR value> \nFR - Frame Rate\n\n";

const StatusCase kStatusCases[] = {
    {"GifMade", {JOB("anim.gif")}, "ok", nullptr, 0, kSuccessText},
    {"Mp4Made", {JOB("anim.mp4"), "-FR", "25"}, "ok", nullptr, 0, kSuccessText},
    {"EncoderFailed", {JOB("anim.avi")}, "exit1", nullptr, 1, kFailureText},
    {"ValueOutOfRange", {JOB("anim.avi"), "-FR", "0"}, "ok", nullptr, 1, ""},
    {"OptionWithoutValue", {JOB("anim.avi"), "-SF"}, "ok", nullptr, 1, ""},
    {"ImageFolderMissing", {"@R@/work", "@R@/missing", "@R@/out/anim.gif"}, "ok", nullptr, 1, kFailureText},
    {"WorkingFolderMissing", {"@R@/missing", "@R@/in", "@R@/out/anim.gif"}, "ok", nullptr, 1, kFailureText},
    {"OnlyTheWorkingFolder", {"@R@/work"}, "ok", nullptr, 1, ""},
    {"GifHelp", {"/gif"}, "ok", nullptr, 1, kGifHelp},
    {"NoArgument", {}, "ok", nullptr, 0, ""},
    {"Version", {"--version"}, "ok", nullptr, 0, "PellixAnimationConsole " PELLIX_VERSION "\n"},
    // The switch keeps the status of earlier versions: 1 after every run with arguments.
    {"MadeWithTheSwitch", {JOB("anim.gif")}, "ok", "always-1", 1, kSuccessText},
    {"FailedWithTheSwitch", {JOB("anim.avi")}, "exit1", "always-1", 1, kFailureText},
    {"NoArgumentWithTheSwitch", {}, "ok", "always-1", 0, ""},
    {"VersionWithTheSwitch", {"--version"}, "ok", "always-1", 0, "PellixAnimationConsole " PELLIX_VERSION "\n"},
    // Only that value counts.
    {"MadeWithAnotherValue", {JOB("anim.gif")}, "ok", "always-0", 0, kSuccessText},
    {"MadeWithAnEmptyValue", {JOB("anim.gif")}, "ok", "", 0, kSuccessText},
};

class ExitStatusTest : public ScriptingTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ExitStatusTest, ZeroWhenTheMovieWasMadeOneWhenNot)
{
    const StatusCase& c = GetParam();
    QMap<QString, QString> environment = {{"FAKE_FFMPEG_MODE", c.fakeMode}};
    if (c.statusSwitch)
        environment.insert("PELLIX_EXIT_STATUS", c.statusSwitch);
    const ToolRun run = runTool(ToQt(c.args), environment);
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.exitCode, c.status) << run.describe();
    EXPECT_EQ(run.out.toStdString(), c.console) << run.describe();
    const bool made = c.console == kSuccessText;
    EXPECT_EQ(TemporaryMoviesIn(ws.out()).size(), 0);
    EXPECT_EQ(FolderEntries(ws.out()).size(), made ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Scripting, ExitStatusTest, ::testing::ValuesIn(kStatusCases),
                         [](const ::testing::TestParamInfo<StatusCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Every argument the run does not use is named on standard error; the run
// goes on and makes the movie it makes without them.

struct UnusedCase {
    const char* name;
    const char* output;                // in out/
    std::vector<const char*> plain;    // the options of the run without what it does not use
    std::vector<const char*> given;    // the options of the run with it
    std::vector<const char*> warnings; // the lines on standard error, without the tool's prefix
};

void PrintTo(const UnusedCase& c, std::ostream* out) { *out << c.name; }

#define GIF_RATE                                                                                                       \
    "(it plays at 25 frames per second times 1/-SF: use -SF to set its speed, -SF 2.5 for 10 frames per second)"
#define RATE_ONLY "(it plays at -FR frames per second: use -FR to set its speed)"
#define OWN_SIZE "(it keeps the frames' own size: -IMG_DIM sizes an MP4 only, so scale the frames to change it)"

const UnusedCase kUnusedCases[] = {
    {"FfmpegsRateOption", "anim.gif", {}, {"-fps", "10"}, {"ignored: -fps 10"}},
    {"FfmpegsOptionsTogether", "anim.mp4", {}, {"-r", "10", "-loop", "0"}, {"ignored: -r 10 -loop 0"}},
    {"StrayWordAfterTheOutput", "anim.avi", {}, {"extra"}, {"ignored: extra"}},
    {"WrongLetterCase", "anim.avi", {}, {"-Fr", "10"}, {"ignored: -Fr 10"}},
    {"RunsApartAreNamedApart",
     "anim.mkv",
     {"-FR", "12"},
     {"-fps", "10", "-FR", "12", "late"},
     {"ignored: -fps 10", "ignored: late"}},
    {"RateOfAGif", "anim.gif", {}, {"-FR", "30"}, {"-FR 30 has no effect on a GIF " GIF_RATE}},
    {"RateOfAGifSpelledLonger", "anim.gif", {}, {"-FRAMES", "10"}, {"-FRAMES 10 has no effect on a GIF " GIF_RATE}},
    {"RateOfAGifTwiceIsNamedOnce",
     "anim.gif",
     {},
     {"-FR", "10", "-fr", "12"},
     {"-fr 12 has no effect on a GIF " GIF_RATE}},
    {"FactorOfAnMp4", "anim.mp4", {}, {"-SF", "2"}, {"-SF 2 has no effect on an MP4 " RATE_ONLY}},
    {"FactorOfAnAvi", "anim.avi", {}, {"-sf", "2,5"}, {"-sf 2,5 has no effect on an AVI " RATE_ONLY}},
    {"FactorOfAWmv", "anim.wmv", {}, {"-SF", "0.5"}, {"-SF 0.5 has no effect on a WMV " RATE_ONLY}},
    {"SizeOfAGif", "anim.gif", {}, {"-IMG_DIM", "640", "480"}, {"-IMG_DIM 640 480 has no effect on a GIF " OWN_SIZE}},
    {"SizeOfAnAviAsOneArgument",
     "anim.avi",
     {},
     {"-img-dim", "640x480"},
     {"-img-dim 640x480 has no effect on an AVI " OWN_SIZE}},
    {"SizeOfAnotherContainer",
     "anim.mkv",
     {},
     {"-IMG_DIM", "64", "48"},
     {"-IMG_DIM 64 48 has no effect on a .mkv output " OWN_SIZE}},
    {"UnusedArgumentsBeforeIgnoredOptions",
     "anim.mp4",
     {},
     {"-SF", "2", "-loop", "0"},
     {"ignored: -loop 0", "-SF 2 has no effect on an MP4 " RATE_ONLY}},
    // Options the type reads give no word.
    {"WhatAGifReads", "anim.gif", {"-SF", "2.5", "-PELLIX_IMAGES", "0"}, {"-SF", "2.5", "-PELLIX_IMAGES", "0"}, {}},
    {"WhatAnMp4Reads", "anim.mp4", {"-FR", "25", "-IMG_DIM", "64", "48"}, {"-FR", "25", "-IMG_DIM", "64", "48"}, {}},
    {"WhatAnotherContainerReads", "anim.mkv", {"-FR", "25", "-SF", "2"}, {"-FR", "25", "-SF", "2"}, {}},
};

class UnusedArgumentTest : public ScriptingTest, public ::testing::WithParamInterface<UnusedCase> {};

TEST_P(UnusedArgumentTest, IsNamedOnStandardErrorAndTheMovieIsTheSame)
{
    const UnusedCase& c = GetParam();
    const QString output = ws.out() + "/" + c.output;
    const QStringList job = {ws.work(), ws.in(), output};

    const ToolRun plain = runTool(job + ToQt(c.plain));
    ASSERT_TRUE(plain.normalExit()) << plain.describe();
    ASSERT_EQ(plain.out.toStdString(), kSuccessText) << plain.describe();
    EXPECT_EQ(plain.err.toStdString(), "");
    const QList<QStringList> plainArgs = encoderArgs(output);
    const QByteArray plainMovie = ReadFile(output);
    ASSERT_TRUE(QFile::remove(output));
    ASSERT_TRUE(QDir(record).removeRecursively() && QDir().mkpath(record));

    const ToolRun run = runTool(job + ToQt(c.given));
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.exitCode, 0) << run.describe();
    EXPECT_EQ(run.out.toStdString(), kSuccessText) << run.describe();
    QString expected;
    for (const char* warning : c.warnings)
        expected += QString("PellixAnimationConsole: ") + warning + "\n";
    EXPECT_EQ(run.err.toStdString(), expected.toStdString());
    EXPECT_EQ(encoderArgs(output), plainArgs);
    EXPECT_EQ(ReadFile(output), plainMovie);
    // The log keeps each word, in the parser's lines.
    const QStringList messages = LogIn(ws.work());
    for (const char* warning : c.warnings)
        EXPECT_TRUE(messages.contains(kJob + "ParseCommandLineForAVI:" + warning)) << warning;
}

INSTANTIATE_TEST_SUITE_P(Scripting, UnusedArgumentTest, ::testing::ValuesIn(kUnusedCases),
                         [](const ::testing::TestParamInfo<UnusedCase>& info) { return info.param.name; });

// A command line the parser refuses says only why: no word of what it ignores.
TEST_F(ScriptingTest, ARefusedCommandLineNamesOnlyItsProblem)
{
    const ToolRun run = runTool({JOB("anim.gif"), "-fps", "10", "-FR", "0"});
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.count('\n'), 1) << run.describe();
    EXPECT_TRUE(run.err.contains("-FR 0 is not a whole number")) << run.describe();
    EXPECT_TRUE(calls().isEmpty());
}

// ---------------------------------------------------------------------------
// An image folder that is not there is named as such, before anything is staged

TEST_F(ScriptingTest, AMissingImageFolderIsNamed)
{
    struct Case {
        const char* name;
        QStringList args;
        QString workingFolder;
        QString imageFolder;
    };
    const Case cases[] = {
        {"a wrong path", {ws.work(), ws.path("frames"), ws.out() + "/anim.gif"}, ws.work(), ws.path("frames")},
        // The working folder forgotten: the image folder becomes the working
        // folder, and the output's path the image folder.
        {"the working folder forgotten", {ws.in(), ws.out() + "/anim.gif"}, ws.in(), ws.out() + "/anim.gif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = runTool(c.args);
        ASSERT_TRUE(run.normalExit()) << run.describe();
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out.toStdString(), kFailureText) << run.describe();
        const QString reason = "the image folder " + c.imageFolder + " does not exist";
        EXPECT_EQ(run.err.toStdString(),
                  ("PellixAnimationConsole: " + reason + " (the run log is " + c.workingFolder + "/" + kLogName + ")\n")
                      .toStdString());
        const QStringList messages = LogIn(c.workingFolder);
        EXPECT_TRUE(LogHoldsInOrder(messages,
                                    {kCreator + "GetTheImages():End", kCreator + "CreateAVI():" + reason,
                                     kJob + "CreateMovie():AVI creation failed"}));
        EXPECT_FALSE(messages.contains(kCreator + "RenameTheImageFiles():Start"));
        EXPECT_TRUE(calls().isEmpty());
        EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd({}));
    }
    // The frames folder that served as working folder holds the frames and the run's own files only.
    QStringList left = QStringList{kLogName} + kThreeFrames;
    left.sort();
    EXPECT_EQ(ToStd(LeftInWorkFolder(ws.in())), ToStd(left));
}

} // namespace
