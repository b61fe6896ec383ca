// Each failure says its real cause, end to end with the real encoder: the
// line on standard error and the log's failure line name it, not the
// encoder's statistics; option values out of range are refused before
// anything is staged; a working folder named like a help request makes its
// movie.

#include "support/E2eSupport.h"
#include "support/Hardening.h"
#include "support/Media.h"
#include "support/OrientedJpeg.h"
#include "support/RunLog.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

using namespace e2e;

namespace {

// Tail of the expected failure line, put after "frame <path> ". The test compares it as part of a
// whole line, in the log and on standard error, so a reworded message in the tool has to be
// matched here character for character.
const char* const kTurnChange =
    "has another orientation tag than the frame before it: ffmpeg 5.1 builds its filters anew at such a frame, and "
    "this "
    "output type loses its palette or a frame there (turn the photos upright first, e.g. exiftran -ai)";
// Compared with the whole of standard output, so the blank after "<-FR value>" and the empty line
// at the end count too.
const char* const kGifHelp = "\nUsage:\nExecutable InputFolder OutputFile <-FR value> \nFR - Frame Rate\n\n";

// The three paths are positional: working folder, image folder, output. Options follow them, so a
// test can pass just the options it is about.
QStringList JobArgs(const Workspace& ws, const QString& output, const QStringList& options = {})
{
    return QStringList{ws.work(), ws.in(), output} + options;
}

// The one line on standard error for a failed run whose log lies in `work`.
std::string ErrorLine(const QString& reason, const QString& work)
{
    // The closing line break is part of the text. The tests compare this with everything on
    // standard error, so a second line there, such as the encoder's own output let through, makes
    // them fail.
    return ("PellixAnimationConsole: " + reason + " (the run log is " + work + "/" + kLogName + ")\n").toStdString();
}

// The log's line for a failed encoder run, or empty.
QString FailedRunLine(const QString& work)
{
    // Gives back the first failed run with the runner's prefix cut off, so that the rest can be
    // put straight into ErrorLine.
    for (const QString& message : LogIn(work)) {
        if (message.startsWith(kRunner + "failed: "))
            return message.mid(kRunner.size() + QString("failed: ").size());
    }
    // Empty means that no run was logged as failed; the caller's startsWith check then fails
    // instead of comparing nothing with nothing.
    return QString();
}

// ---------------------------------------------------------------------------
// A full disk: the encoder's statistics come after its error.

TEST(FailureReason, FullDiskIsNamedNotTheEncodersStatistics)
{
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    QString errors;
    // Random noise hardly compresses. Forty frames of 320x240 are about 4.6 million bytes as raw
    // yuv420p (320 * 240 * 1.5 * 40), so the movie outgrows the 204,800 bytes asked for below well
    // before it is complete.
    ASSERT_TRUE(GenerateFrames(ws.in(), Names("f_%1.png", 40),
                               "nullsrc=s=320x240:r=25,geq=r='random(1)*255':g='random(2)*255':b='random(3)*255'",
                               &errors))
        << errors.toStdString();
    const QString full = ws.makeDir("full");
    // Declared after the workspace, so it is destroyed before the workspace whose folder it
    // covers.
    const TmpfsMount mount(full, 200 * 1024);
    if (!mount.mounted())
        GTEST_SKIP() << mount.error().toStdString() << " (the test needs root and a kernel that lets it mount)";

    // The requested size is the frames' own; without it an MP4 would be scaled to 800x600.
    const ToolRun run = RunProgram(BuiltTool(), JobArgs(ws, full + "/o.mp4", {"-IMG_DIM", "320", "240"}));
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.out.toStdString(), kFailureText);
    const QString reason = FailedRunLine(ws.work());
    // The start and the end of the reason are pinned and the middle is left open, because the text
    // between them comes from the real encoder. "kb/s" belongs to ffmpeg's statistics line, which
    // is printed last and would win if the tool simply took the last line.
    EXPECT_TRUE(reason.startsWith("the encoder ended with exit code 1: ")) << reason.toStdString();
    EXPECT_TRUE(reason.endsWith(": No space left on device")) << reason.toStdString();
    EXPECT_FALSE(reason.contains("kb/s")) << reason.toStdString();
    // The expected text is built from the log's own reason, so the console and the log have to
    // agree even on the middle that was not checked above.
    EXPECT_EQ(run.err.toStdString(), ErrorLine(reason, ws.work()));
}

// ---------------------------------------------------------------------------
// Frames whose content is not what their names say.

struct WrongContentCase {
    const char* name;
    const char* extension; // of the frames
    const char* output;
    const char* holds; // what the failure line says the first frame holds
};

void PrintTo(const WrongContentCase& c, std::ostream* out) { *out << c.name; }

// Both kinds of wrong content are tried with a GIF, which takes two encoder runs, and with an MP4,
// which takes one. The text frames are written with a line break at the end, and the expected
// quotation leaves it out.
const WrongContentCase kWrongContentCases[] = {
    {"JpegNamedGifToGif", "gif", "anim.gif", "is not a GIF image: it holds JPEG data"},
    {"JpegNamedGifToMp4", "gif", "anim.mp4", "is not a GIF image: it holds JPEG data"},
    {"TextNamedPngToGif", "png", "anim.gif", "is not a PNG image: it holds text (\"not an image 1\")"},
    {"TextNamedPngToMp4", "png", "anim.mp4", "is not a PNG image: it holds text (\"not an image 1\")"},
};

class WrongContentTest : public ::testing::TestWithParam<WrongContentCase> {};

TEST_P(WrongContentTest, TheFirstSuchFrameIsNamedWithWhatItHolds)
{
    const WrongContentCase& c = GetParam();
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    // The extension also picks the content: rows with "gif" get JPEG data under that name, the
    // others get a line of text.
    const bool jpeg = QString(c.extension) == "gif";
    if (jpeg) {
        // JPEG frames made elsewhere, then named .gif.
        QString errors;
        const QString made = ws.makeDir("made");
        ASSERT_TRUE(GenerateFrames(made, Names("f_%1.jpg", 6), kBarSource, &errors)) << errors.toStdString();
        for (int n = 1; n <= 6; ++n)
            ASSERT_TRUE(QFile::copy(made + QString("/f_%1.jpg").arg(n), ws.in() + QString("/f_%1.gif").arg(n)));
    } else {
        for (int n = 1; n <= 6; ++n)
            ws.writeFile(QString("in/f_%1.png").arg(n), QString("not an image %1\n").arg(n).toUtf8());
    }

    const ToolRun run = RunProgram(BuiltTool(), JobArgs(ws, ws.out() + "/" + c.output));
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.out.toStdString(), kFailureText);
    // All six frames are equally wrong, so naming f_1 shows that the search goes in frame order
    // and stops at the first.
    const QString line = "frame " + ws.in() + "/f_1." + c.extension + " " + c.holds;
    // The runner's own reason is left open with "*", because the real encoder words it. What has
    // to reach standard error is the second line, the one naming the frame.
    EXPECT_TRUE(LogHoldsInOrder(
        LogIn(ws.work()),
        {kRunner + "failed: *", kCreator + "CreateAVI():" + line, kJob + "CreateMovie():AVI creation failed"}));
    EXPECT_EQ(run.err.toStdString(), ErrorLine(line, ws.work()));
    EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd({}));
}

INSTANTIATE_TEST_SUITE_P(FailureReason, WrongContentTest, ::testing::ValuesIn(kWrongContentCases),
                         [](const ::testing::TestParamInfo<WrongContentCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Option values out of range: refused before anything is staged.

struct OptionValueCase {
    const char* name;
    std::vector<const char*> options;
    // Used twice: after the parser's prefix in the log, and inside ErrorLine for standard error.
    const char* reason;
};

void PrintTo(const OptionValueCase& c, std::ostream* out) { *out << c.name; }

// A macro and not a constant, so that the compiler can join it to the literal before it: "-FR 0 is
// not " RATE becomes one string.
#define RATE "a whole number from 1 to 1000 (frames per second)"
#define FACTOR "a number above 0 (the time factor)"

// The three kinds of bad value are zero, negative and no number at all. In the size row the width
// 0 is allowed and the height -5 is what gets refused, yet the message quotes both values.
const OptionValueCase kOptionValueCases[] = {
    {"RateZero", {"-FR", "0"}, "-FR 0 is not " RATE},
    {"RateNegative", {"-FR", "-5"}, "-FR -5 is not " RATE},
    {"RateNotANumber", {"-FR", "abc"}, "-FR abc is not " RATE},
    {"FactorZero", {"-SF", "0"}, "-SF 0 is not " FACTOR},
    {"FactorNegative", {"-SF", "-1"}, "-SF -1 is not " FACTOR},
    {"FactorNotANumber", {"-SF", "abc"}, "-SF abc is not " FACTOR},
    {"SizeNegative",
     {"-IMG_DIM", "0", "-5"},
     "-IMG_DIM 0 -5 is not two whole numbers from 0 to 16384 (width and height, as W H or WxH; 0 keeps the frames' "
     "own size)"},
};

class OptionValueTest : public ::testing::TestWithParam<OptionValueCase> {};

TEST_P(OptionValueTest, RefusedWithOptionValueAndRange)
{
    const OptionValueCase& c = GetParam();
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    QString errors;
    // Real, readable frames, so the option value is the one thing left to refuse.
    ASSERT_TRUE(GenerateFrames(ws.in(), Names("f_%1.png", 3), kBarSource, &errors)) << errors.toStdString();

    const ToolRun run = RunProgram(BuiltTool(), JobArgs(ws, ws.out() + "/anim.mp4", ToQt(c.options)));
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.exitCode, 1);
    // A refused option leaves standard output empty, unlike a failed job, which prints
    // kFailureText there.
    EXPECT_EQ(run.out.toStdString(), "");
    EXPECT_EQ(run.err.toStdString(), ErrorLine(c.reason, ws.work()));
    // The blank after "failed" is part of the logged message.
    EXPECT_TRUE(LogHoldsInOrder(
        LogIn(ws.work()),
        {kJob + "ParseCommandLineForAVI:" + c.reason, kJob + "CreateMovie():ParseCommandLine failed ", kJob + "End"}));
    // Nothing staged, no encoder run.
    EXPECT_EQ(ToStd(LeftInWorkFolder(ws.work())), ToStd({kLogName}));
    EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd({}));
}

INSTANTIATE_TEST_SUITE_P(FailureReason, OptionValueTest, ::testing::ValuesIn(kOptionValueCases),
                         [](const ::testing::TestParamInfo<OptionValueCase>& info) { return info.param.name; });

TEST(OptionValue, SizeAsOneArgumentMakesAMovieOfThatSize)
{
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    QString errors;
    ASSERT_TRUE(GenerateFrames(ws.in(), Names("f_%1.png", 6), kBarSource, &errors)) << errors.toStdString();
    const QString output = ws.out() + "/anim.mp4";
    // Width and height travel as one argument here, the WxH form that the refusal text above names
    // beside W H.
    const ToolRun run = RunProgram(BuiltTool(), JobArgs(ws, output, {"-IMG_DIM", "640x480"}));
    ASSERT_TRUE(run.normalExit()) << run.describe();
    ASSERT_EQ(run.out.toStdString(), kSuccessText) << run.describe();
    const Probe probe = ProbeVideo(output);
    // Checked before the numbers, since frame count and size mean something only if ffprobe could
    // read the movie.
    ASSERT_TRUE(probe.errors.isEmpty()) << probe.errors.toStdString();
    EXPECT_EQ(probe.frames, 6);
    EXPECT_EQ(probe.width, 640);
    EXPECT_EQ(probe.height, 480);
}

// ---------------------------------------------------------------------------
// Portrait photos stored sideways with an orientation tag, then landscape
// ones without: ffmpeg 5.1 builds its filters anew at the first landscape,
// and the GIF's palette is lost there. The run names that frame.

TEST(FailureReason, FrameOfAnotherOrientationTagInAGif)
{
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    // Frames 1 to 3 carry orientation 6 and frames 4 to 6 carry none. The stored size is the same,
    // so the tag is the one difference, and p_4 is the first frame where it changes.
    for (int n = 1; n <= 3; ++n)
        ws.writeFile(QString("in/p_%1.jpg").arg(n), JpegWithOrientation({320, 240}, 6));
    for (int n = 4; n <= 6; ++n)
        ws.writeFile(QString("in/p_%1.jpg").arg(n), JpegWithOrientation({320, 240}, 0));

    const ToolRun run = RunProgram(BuiltTool(), JobArgs(ws, ws.out() + "/anim.gif"));
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.out.toStdString(), kFailureText);
    const QString line = "frame " + ws.in() + "/p_4.jpg " + kTurnChange;
    EXPECT_TRUE(LogHoldsInOrder(LogIn(ws.work()), {kRunner + "failed: *", kCreator + "CreateAVI():" + line}));
    EXPECT_EQ(run.err.toStdString(), ErrorLine(line, ws.work()));
}

// ---------------------------------------------------------------------------
// Help only when asked: an existing folder is a working folder whatever its name.

TEST(HelpRequest, WorkingFoldersNamedLikeHelpRequestsMakeTheirMovies)
{
    // Under the scratch root these become ".../gifs/work" and ".../avi_renders", so the tool's
    // first argument holds "/gif" or "/avi", the very texts that ask for help when no such folder
    // exists.
    for (const char* folder : {"gifs/work", "avi_renders"}) {
        SCOPED_TRACE(folder);
        Workspace ws;
        ASSERT_TRUE(ws.isValid());
        QString errors;
        ASSERT_TRUE(GenerateFrames(ws.in(), Names("f_%1.png", 12), kBarSource, &errors)) << errors.toStdString();
        const QString work = ws.makeDir(folder);
        const QString output = ws.out() + "/anim.gif";
        const ToolRun run = RunProgram(BuiltTool(), {work, ws.in(), output});
        ASSERT_TRUE(run.normalExit()) << run.describe();
        EXPECT_EQ(run.out.toStdString(), kSuccessText) << run.describe();
        const Probe probe = ProbeVideo(output);
        ASSERT_TRUE(probe.errors.isEmpty()) << probe.errors.toStdString();
        EXPECT_EQ(probe.frames, 12);
        EXPECT_TRUE(QFile::exists(work + "/" + kLogName));
    }
}

TEST(HelpRequest, GifAloneStillPrintsTheGifHelp)
{
    // This counts on the machine having no folder /gif, because an existing folder would be taken
    // as the working folder.
    const ToolRun run = RunProgram(BuiltTool(), {"/gif"});
    ASSERT_TRUE(run.normalExit()) << run.describe();
    // Asking for help still ends with exit code 1.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.toStdString(), kGifHelp);
    EXPECT_EQ(run.err.toStdString(), "");
}

} // namespace
