// End to end with a fake encoder: a copy of the tool runs beside
// support/fake_ffmpeg.sh, which records every call (arguments, process id,
// what the working folder held) and succeeds or fails as a test asks.

#include "support/E2eSupport.h"
#include "support/FakeEncoder.h"
#include "support/Media.h"
#include "support/RunLog.h"
#include "support/Snapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>

#include <unistd.h>

using namespace e2e;

namespace {

// The number three is built into many expectations below: "deleted 3 temp image files", "2 of 3
// frames", and the one-digit pattern "%1d". A frame more or less here means changing those texts
// too.
const QStringList kThreeFrames = {"frame_1.png", "frame_2.png", "frame_3.png"};

// Expected as the whole of standard output in the command line rows, so the blanks at line ends
// and the closing empty line matter.
const char* const kGifHelp = "\nUsage:\nExecutable InputFolder OutputFile <-FR value> \nFR - Frame Rate\n\n";
// Differs from the GIF text by the "-S" option and its two explaining words; the row whose
// argument holds both "/avi" and "/gif" relies on that difference to tell which help was printed.
const char* const kAviHelp = "\nUsage:\nExecutable InputFolder OutputFile <-FR value> <-S value> \nFR - Frame Rate\n"
                             "S  - Size  value is percentage\n";

// The fixture's tool copy run in the scratch root, with the fake recording.
class FakeEncoderTest : public ToolBesideFakeEncoder {
protected:
    // "@R@" stands for the scratch root, "@BIN@" for the tool's folder, "@TOOL@" for the tool,
    // "@VERSION@" for the version it reports.
    QString expand(QString text) const
    {
        // replace() changes the string it is called on, so the text is taken by value and the
        // caller's own stays as it was.
        return text.replace("@TOOL@", tool)
            .replace("@BIN@", bin)
            .replace("@R@", ws.root())
            .replace("@VERSION@", kVersion);
    }
    // Serves both directions: the arguments handed to the tool and the lines or arguments expected
    // back. That lets a table row name paths that exist only once the fixture has made its scratch
    // root.
    QStringList expand(const QStringList& texts) const
    {
        QStringList expanded;
        for (const QString& text : texts)
            expanded.append(expand(text));
        return expanded;
    }

    // The files hold a line of text and no picture. Jobs get through with them because the fake
    // does not decode frames; tests in which the tool itself reads the frames use GenerateFrames
    // instead.
    void addFrames(const QStringList& names, const QString& folder = "in") const
    {
        WriteFakeFrames(ws.path(folder), names);
    }

    // Runs the tool copy in the scratch root; the fake watches `watched` and
    // behaves as FAKE_FFMPEG_MODE in `environment` says (default "ok").
    ToolRun runTool(const QStringList& args, const QMap<QString, QString>& environment = {},
                    const QString& watched = QString()) const
    {
        RunOptions options;
        // Relative arguments such as "-work" or "out/a:b.mp4" are resolved against this folder.
        options.workingDirectory = ws.root();
        options.environment = fakeEnvironment(watched.isEmpty() ? ws.work() : watched);
        // Inserted last, so the caller's values replace those of the fixture under the same name,
        // FAKE_FFMPEG_MODE above all.
        options.environment.insert(environment);
        return RunProgram(tool, expand(args), options);
    }

    // Reads the log anew at each call, so a test that runs the tool more than once sees the state
    // after the latest run.
    QStringList log(const QString& folder = "work") const { return LogIn(ws.path(folder)); }

    // The placeholders are still in the result. runTool expands them; a test that starts the tool
    // by another way has to call expand itself.
    QStringList basicArgs(const QString& output) const { return {"@R@/work", "@R@/in", "@R@/out/" + output}; }
};

// Works on a copy. Expected names are often joined from several lists, and folder listings are
// compared in sorted order.
QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

// ---------------------------------------------------------------------------
// Argument lists

struct ArgListCase {
    const char* name;
    const char* workDir; // created under the scratch root; watched during the calls
    // Equal to workDir in the rows with product frames; the test takes that equality as the sign
    // that the frames are used in place and stay afterwards.
    const char* inDir;
    std::vector<const char*> frames;
    // Some options are accepted without leaving a trace in the encoder's arguments: "-FR 10" for a
    // GIF, whose timing stays based on 25, and "-SF 3" with a size for a WMV. Those rows pin that
    // they are ignored there.
    std::vector<const char*> args; // "@R@": the scratch root
    // One inner list per encoder run, in order: two for a GIF (palette, then movie), one
    // otherwise. The last argument of the last run is written here as the real output, although
    // the tool passes a temporary path; the test swaps the two after checking the temporary one.
    std::vector<std::vector<const char*>> calls;
};

// GoogleTest finds this by the argument's type and uses it to print the row; without it a failure
// would show the bytes of the struct.
void PrintTo(const ArgListCase& c, std::ostream* out) { *out << c.name; }

// "%1d" is the frame number with a width of one digit. Ten frames need two, which is why that row
// spells out its own pattern with "%2d".
#define STAGED "@R@/work/_console_pltImgTemp_%1d.png"
#define PALETTE "@R@/work/_tlp_palette_.png"
// The factor appears twice on purpose. No rate is given to the encoder for a GIF, so frames come
// 1/25 s apart; a factor of 2.5 stretches that to 0.1 s, and 25/2.5 asks for 10 frames a second,
// again one output frame per input frame. The macro argument has to be a string literal, since it
// is joined to its neighbours.
#define GIF_TIMING(factor) "settb=AVTB,setpts=" factor "*PTS,fps=25/" factor
// The scaled frames are labelled x and combined with [1:v], the second input, which is the palette
// of the first run. The order of the two "-i" arguments therefore matters.
#define PALETTE_USE(factor) GIF_TIMING(factor) ",scale=-1:-1:flags=lanczos [x]; [x][1:v] paletteuse"
// Same timing and scaling as in PALETTE_USE, so that the palette is drawn from the pictures it is
// later applied to.
#define PALETTE_GEN(factor) GIF_TIMING(factor) ",scale=-1:-1:flags=lanczos,palettegen"
// The fake frames are no images: only an MP4, with a size of its own, fits them.
#define FIT(w, h)                                                                                                      \
    "scale=" w ":" h ":force_original_aspect_ratio=decrease,pad=" w ":" h                                              \
    ":(ow-iw)/2:(oh-ih)/2:color=black:eval=frame,setsar=1"
// Expands to a braced list, which initialises the row's frames vector directly.
#define THREE                                                                                                          \
    {                                                                                                                  \
        "frame_1.png", "frame_2.png", "frame_3.png"                                                                    \
    }
// These names already have the numbered form an input pattern needs, so the expected pattern is
// "_pltImgTemp_%1d.png" in the working folder itself and no staged copies appear.
#define PRODUCT_THREE                                                                                                  \
    {                                                                                                                  \
        "_pltImgTemp_1.png", "_pltImgTemp_2.png", "_pltImgTemp_3.png"                                                  \
    }

// What the odd rows show: factors are printed with six significant digits (1000000 becomes 1e+06,
// 0.333333333 becomes 0.333333); an MP4's odd size 801x601 is raised to 802x602; "%" is doubled in
// the frame pattern, where it would start a number, but not in the palette's plain path; and a
// relative path that starts with "-" or has a colon in its first segment gets "./" in front, or
// ffmpeg would read it as an option or a protocol.
const ArgListCase kArgListCases[] = {
    {"GifDefaults",
     "work",
     "in",
     THREE,
     {"@R@/work", "@R@/in", "@R@/out/anim.gif"},
     {{"-v", "warning", "-i", STAGED, "-vf", PALETTE_GEN("1"), "-y", PALETTE},
      {"-v", "warning", "-i", STAGED, "-i", PALETTE, "-lavfi", PALETTE_USE("1"), "-y", "@R@/out/anim.gif"}}},
    {"GifUpperCaseWithRateAndFactor",
     "work",
     "in",
     THREE,
     {"@R@/work", "@R@/in", "@R@/out/anim.GIF", "-FR", "10", "-SF", "2.5"},
     {{"-v", "warning", "-i", STAGED, "-vf", PALETTE_GEN("2.5"), "-y", PALETTE},
      {"-v", "warning", "-i", STAGED, "-i", PALETTE, "-lavfi", PALETTE_USE("2.5"), "-y", "@R@/out/anim.GIF"}}},
    {"GifLowerCaseOptionsLowestRateMillionFactor",
     "work",
     "in",
     THREE,
     {"@R@/work", "@R@/in", "@R@/out/anim.gif", "-fr", "1", "-sf", "1000000"},
     {{"-v", "warning", "-i", STAGED, "-vf", PALETTE_GEN("1e+06"), "-y", PALETTE},
      {"-v", "warning", "-i", STAGED, "-i", PALETTE, "-lavfi", PALETTE_USE("1e+06"), "-y", "@R@/out/anim.gif"}}},
    {"Avi",
     "work",
     "in",
     THREE,
     {"@R@/work", "@R@/in", "@R@/out/anim.avi", "-FR", "24"},
     {{"-framerate", "24", "-i", STAGED, "-q:v", "2", "-c:v", "msmpeg4v3", "-pix_fmt", "yuv420p", "@R@/out/anim.avi"}}},
    {"Mp4OddSizeMadeEven",
     "work",
     "in",
     THREE,
     {"@R@/work", "@R@/in", "@R@/out/anim.mp4", "-IMG_DIM", "801", "601"},
     {{"-framerate", "16", "-reinit_filter", "0", "-i", STAGED, "-c:v", "libx264", "-vf", FIT("802", "602"), "-pix_fmt",
       "yuv420p", "@R@/out/anim.mp4"}}},
    {"Mp4DefaultSize",
     "work",
     "in",
     THREE,
     {"@R@/work", "@R@/in", "@R@/out/anim.MP4", "-FR", "3"},
     {{"-framerate", "3", "-reinit_filter", "0", "-i", STAGED, "-c:v", "libx264", "-vf", FIT("800", "600"), "-pix_fmt",
       "yuv420p", "@R@/out/anim.MP4"}}},
    {"Wmv",
     "work",
     "in",
     THREE,
     {"@R@/work", "@R@/in", "@R@/out/anim.wmv", "-SF", "3", "-img-dim", "641", "481"},
     {{"-framerate", "16", "-i", STAGED, "-qscale", "1", "-vcodec", "msmpeg4v3", "@R@/out/anim.wmv"}}},
    {"MkvFallback",
     "work",
     "in",
     THREE,
     {"@R@/work", "@R@/in", "@R@/out/anim.mkv", "-FR", "12", "-SF", "0.5"},
     {{"-r", "12", "-i", STAGED, "-qscale", "1", "-filter:v", "settb=AVTB,setpts=0.5*PTS,fps=12/0.5",
       "@R@/out/anim.mkv"}}},
    {"MovFallback",
     "work",
     "in",
     THREE,
     {"@R@/work", "@R@/in", "@R@/out/anim.mov", "-SF", "0.333333333"},
     {{"-r", "16", "-i", STAGED, "-qscale", "1", "-filter:v", "settb=AVTB,setpts=0.333333*PTS,fps=16/0.333333",
       "@R@/out/anim.mov"}}},
    {"NoExtensionFallback",
     "work",
     "in",
     THREE,
     {"@R@/work", "@R@/in", "@R@/out/anim"},
     {{"-r", "16", "-i", STAGED, "-qscale", "1", "-filter:v", "settb=AVTB,setpts=1*PTS,fps=16/1", "@R@/out/anim"}}},
    {"BlanksAndLineBreakSurvive",
     "work",
     "in",
     THREE,
     {"@R@/work", "@R@/in", "@R@/out/two words\nline.avi"},
     {{"-framerate", "16", "-i", STAGED, "-q:v", "2", "-c:v", "msmpeg4v3", "-pix_fmt", "yuv420p",
       "@R@/out/two words\nline.avi"}}},
    {"TenFramesGiveWidthTwo",
     "work",
     "in",
     {"f_1.png", "f_2.png", "f_3.png", "f_4.png", "f_5.png", "f_6.png", "f_7.png", "f_8.png", "f_9.png", "f_10.png"},
     {"@R@/work", "@R@/in", "@R@/out/anim.avi"},
     {{"-framerate", "16", "-i", "@R@/work/_console_pltImgTemp_%2d.png", "-q:v", "2", "-c:v", "msmpeg4v3", "-pix_fmt",
       "yuv420p", "@R@/out/anim.avi"}}},
    {"TifFramesStagedAsTiff",
     "work",
     "in",
     {"scan_1.TIF", "scan_2.TIF", "scan_3.TIF"},
     {"@R@/work", "@R@/in", "@R@/out/anim.wmv"},
     {{"-framerate", "16", "-i", "@R@/work/_console_pltImgTemp_%1d.tiff", "-qscale", "1", "-vcodec", "msmpeg4v3",
       "@R@/out/anim.wmv"}}},
    {"PercentInWorkingFolder",
     "wo%rk",
     "in",
     THREE,
     {"@R@/wo%rk", "@R@/in", "@R@/out/anim.gif"},
     {{"-v", "warning", "-i", "@R@/wo%%rk/_console_pltImgTemp_%1d.png", "-vf", PALETTE_GEN("1"), "-y",
       "@R@/wo%rk/_tlp_palette_.png"},
      {"-v", "warning", "-i", "@R@/wo%%rk/_console_pltImgTemp_%1d.png", "-i", "@R@/wo%rk/_tlp_palette_.png", "-lavfi",
       PALETTE_USE("1"), "-y", "@R@/out/anim.gif"}}},
    {"RelativePathsStartingWithDash",
     "-work",
     "in",
     THREE,
     {"-work", "in", "-anim.gif"},
     {{"-v", "warning", "-i", "./-work/_console_pltImgTemp_%1d.png", "-vf", PALETTE_GEN("1"), "-y",
       "./-work/_tlp_palette_.png"},
      {"-v", "warning", "-i", "./-work/_console_pltImgTemp_%1d.png", "-i", "./-work/_tlp_palette_.png", "-lavfi",
       PALETTE_USE("1"), "-y", "./-anim.gif"}}},
    {"ColonInFirstSegment",
     "w:k",
     "in",
     THREE,
     {"w:k", "in", "a:b.avi"},
     {{"-framerate", "16", "-i", "./w:k/_console_pltImgTemp_%1d.png", "-q:v", "2", "-c:v", "msmpeg4v3", "-pix_fmt",
       "yuv420p", "./a:b.avi"}}},
    {"ColonInLaterSegmentKept",
     "work",
     "in",
     THREE,
     {"work", "in", "out/a:b.mp4"},
     {{"-framerate", "16", "-reinit_filter", "0", "-i", "work/_console_pltImgTemp_%1d.png", "-c:v", "libx264", "-vf",
       FIT("800", "600"), "-pix_fmt", "yuv420p", "out/a:b.mp4"}}},
    {"AbsolutePathWithColonKept",
     "work",
     "in",
     THREE,
     {"@R@/work", "@R@/in", "@R@/out/a:b.wmv"},
     {{"-framerate", "16", "-i", STAGED, "-qscale", "1", "-vcodec", "msmpeg4v3", "@R@/out/a:b.wmv"}}},
    {"ProductFrames",
     "work",
     "work",
     PRODUCT_THREE,
     {"@R@/work", "@R@/work", "@R@/out/anim.avi", "-PELLIX_IMAGES", "1"},
     {{"-framerate", "16", "-i", "@R@/work/_pltImgTemp_%1d.png", "-q:v", "2", "-c:v", "msmpeg4v3", "-pix_fmt",
       "yuv420p", "@R@/out/anim.avi"}}},
    {"ProductFramesInPercentFolder",
     "wo%rk",
     "wo%rk",
     PRODUCT_THREE,
     {"@R@/wo%rk", "@R@/wo%rk", "@R@/out/anim.gif", "-PELLIX_IMAGES", "1"},
     {{"-v", "warning", "-i", "@R@/wo%%rk/_pltImgTemp_%1d.png", "-vf", PALETTE_GEN("1"), "-y",
       "@R@/wo%rk/_tlp_palette_.png"},
      {"-v", "warning", "-i", "@R@/wo%%rk/_pltImgTemp_%1d.png", "-i", "@R@/wo%rk/_tlp_palette_.png", "-lavfi",
       PALETTE_USE("1"), "-y", "@R@/out/anim.gif"}}},
};

#undef STAGED
#undef PALETTE
#undef PALETTE_USE
#undef PALETTE_GEN
#undef GIF_TIMING
#undef THREE
#undef PRODUCT_THREE

// The fixture supplies the scratch folders and the fake, and WithParamInterface supplies the row,
// so one TEST_P body can use both.
class ArgListTest : public FakeEncoderTest, public ::testing::WithParamInterface<ArgListCase> {};

TEST_P(ArgListTest, EncoderGetsExactlyTheseArguments)
{
    const ArgListCase& c = GetParam();
    const QString workDir = ws.makeDir(c.workDir);
    addFrames(ToQt(c.frames), c.inDir);
    const bool productFrames = QString(c.workDir) == c.inDir;

    // The folder to watch is handed over because rows use other names than "work", such as "wo%rk"
    // or "w:k"; the fake's folder listings checked below have to come from that folder.
    const ToolRun run = runTool(ToQt(c.args), {}, workDir);
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.exitCode, 0) << run.describe();
    EXPECT_EQ(run.out.toStdString(), kSuccessText) << run.describe();

    const QList<EncoderCall> recorded = calls();
    // Has to stop the test on a difference, since the loop uses the same index for the recorded
    // and the expected calls.
    ASSERT_EQ(recorded.size(), static_cast<int>(c.calls.size())) << run.describe();
    for (int n = 0; n < recorded.size(); ++n) {
        SCOPED_TRACE("encoder call " + std::to_string(n + 1));
        QStringList args = recorded[n].args;
        const QStringList expected = expand(ToQt(c.calls[n]));
        // Only the last run writes the movie. A palette run falls through to the plain comparison,
        // its output path included.
        if (n == recorded.size() - 1 && !args.isEmpty()) {
            // The movie is written in a private folder beside the output,
            // under the output's name, reached through the folder the tool holds open.
            EXPECT_TRUE(IsEncoderPathFor(args.last(), expected.last())) << args.last().toStdString();
            // Turns the expected argument into a full, tidy path. For "-anim.gif" the row expects
            // "./-anim.gif"; with the scratch root in front this is "<root>/./-anim.gif", and
            // cleanPath makes it "<root>/-anim.gif".
            const QString output = QDir::cleanPath(
                QFileInfo(expected.last()).isAbsolute() ? expected.last() : ws.root() + "/" + expected.last());
            EXPECT_TRUE(IsTemporaryFor(recorded[n].movie, output)) << recorded[n].movie.toStdString();
            // With the temporary path checked, the expected one takes its place, so that a single
            // comparison covers the whole list.
            args.last() = expected.last();
        }
        EXPECT_EQ(ToStd(args), ToStd(expected));
        // The frames the input pattern names are there while the encoder runs.
        const QStringList expectedFrames =
            NamesOfPattern(PatternOf(recorded[n].args), static_cast<int>(c.frames.size()));
        // Without this stop, a pattern that could not be taken apart would give an empty list, and
        // the loop below would pass without having looked at one frame.
        ASSERT_EQ(expectedFrames.size(), static_cast<int>(c.frames.size()))
            << PatternOf(recorded[n].args).toStdString();
        for (const QString& frame : expectedFrames)
            EXPECT_NE(recorded[n].entry(frame), nullptr) << frame.toStdString() << " missing during the call";
    }
    // Two calls mean a GIF job, the one kind that makes a palette.
    if (c.calls.size() == 2) {
        // The palette run wrote the palette under its real name; the job removed it under that name.
        EXPECT_NE(recorded[1].entry("_tlp_palette_.png"), nullptr);
        EXPECT_FALSE(QFile::exists(workDir + "/_tlp_palette_.png"));
    }

    // Product frames are the user's own input lying in the working folder, so they have to be
    // there still; staged copies must not be.
    QStringList left = kWorkAfterEncoder;
    if (productFrames)
        left += ToQt(c.frames);
    EXPECT_EQ(ToStd(LeftInWorkFolder(workDir)), ToStd(Sorted(left)));

    // The movie took the output's place; nothing of it stays beside.
    const QFileInfo movie(QDir(ws.root()), expand(QString(c.args[2])));
    // The fake writes different content by type: a real GIF header for a GIF, a line starting with
    // "fake" for the rest. The suffix is compared without regard to case because of the "anim.GIF"
    // row.
    EXPECT_EQ(ReadFile(movie.filePath()).left(4).toStdString(),
              movie.suffix().compare("gif", Qt::CaseInsensitive) == 0 ? "GIF8" : "fake");
    EXPECT_EQ(ToStd(TemporaryMoviesIn(movie.path())), ToStd({}));
}

INSTANTIATE_TEST_SUITE_P(FakeEncoderArgs, ArgListTest, ::testing::ValuesIn(kArgListCases),
                         [](const ::testing::TestParamInfo<ArgListCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Log lines of whole jobs

QStringList EncoderRunLines(const QString& app, const QStringList& args, int exitCode, const QString& outcome)
{
    // The logged argument line ends in a blank, and arguments are joined without quoting. The
    // outcome may be "failed: *" where the reason is checked elsewhere.
    return {kRunner + "Start", kRunner + "Args->" + app + " " + args.join(' ') + " ",
            "Process Exit Code : " + QString::number(exitCode), kRunner + outcome};
}

// Covers the log from the version line to the collected images. The origin line is the one that
// differs between external images and product frames. "Output is AVI " is logged for a GIF too.
QStringList JobOpening(const QString& argsLine, const QString& origin)
{
    return LogOpening(argsLine)
        + QStringList{kJob + "CreateMovie():Start",          kJob + "CreateMovie():Output is AVI ",
                      kJob + "ParseCommandLineForAVI:Start", kJob + "ParseCommandLineForAVI:End",
                      kJob + "CreateMovie():" + origin,      kCreator + "CreateAVI():Start",
                      kCreator + "GetTheImages():Start",     kCreator + "GetTheImages():End"};
}

QStringList StagingLines(const QString& workDir, int count)
{
    // The numbers carry no leading zeros, which suits the three-frame jobs and their pattern of
    // width one.
    QStringList lines = {kCreator + "RenameTheImageFiles():Start"};
    for (int n = 1; n <= count; ++n)
        lines.append(kCreator + "RenameTheImageFiles(): " + workDir + "/_console_pltImgTemp_" + QString::number(n)
                     + ".png");
    lines.append(kCreator + "RenameTheImageFiles():End");
    return lines;
}

// The short way through the search: the encoder lies beside the tool, so PELLIX_DIR is not
// mentioned.
QStringList PatternAndEncoderLines(const QString& bin)
{
    return {kCreator + "GetTheInputFormatFor_ffmpeg():Start", kCreator + "GetTheInputFormatFor_ffmpeg():End",
            kCreator + "GetExternalAppPath():Start", kCreator + "GetExternalAppPath():Local Path:" + bin + "/ffmpeg",
            kCreator + "GetExternalAppPath():End"};
}

// Turns up twice in a job's log: once when the job has cleaned up after its encoder runs, and once
// more just before the closing "End".
const QStringList kSweep = {kJob + "CleanTrails:Start", kJob + "CleanTrails:End"};

// The log of a three-frame GIF job from its first line to the job's own sweep,
// both encoder runs ending with `exitCode` and the runner's line `runEnd`, the
// second writing `movie`, followed by `afterRuns`.
QStringList GifJobLinesToSweep(const QString& tool, const QString& bin, const Workspace& ws, int exitCode,
                               const QString& runEnd, const QString& movie, const QStringList& afterRuns)
{
    const QString work = ws.work();
    const QString pattern = work + "/_console_pltImgTemp_%1d.png";
    const QString palette = work + "/_tlp_palette_.png";
    const QString output = ws.out() + "/anim.gif";
    // The default factor is 1, hence "setpts=1*PTS" and "fps=25/1" in both runs. The movie's path
    // has to be passed in, because the tool picks the temporary name while it runs.
    QStringList expected =
        JobOpening(tool + " " + work + " " + ws.in() + " " + output + " ", "Make Movie from External Images");
    expected += StagingLines(work, 3);
    expected += PatternAndEncoderLines(bin);
    expected +=
        EncoderRunLines(bin + "/ffmpeg",
                        {"-v", "warning", "-i", pattern, "-vf",
                         "settb=AVTB,setpts=1*PTS,fps=25/1,scale=-1:-1:flags=lanczos,palettegen", "-y", palette},
                        exitCode, runEnd);
    // Expected whatever the first run's result: a failed palette run does not keep the job from
    // starting the second.
    expected += EncoderRunLines(bin + "/ffmpeg",
                                {"-v", "warning", "-i", pattern, "-i", palette, "-lavfi",
                                 "settb=AVTB,setpts=1*PTS,fps=25/1,scale=-1:-1:flags=lanczos [x]; [x][1:v] paletteuse",
                                 "-y", movie},
                                exitCode, runEnd);
    // The place for lines between the last runner line and the deletion of the staged copies.
    expected += afterRuns;
    expected += kCreator + "CreateAVI():deleted 3 temp image files (created for ffmpeg)";
    expected += kSweep;
    return expected;
}

TEST_F(FakeEncoderTest, SuccessfulGifJobLogsEveryStepInOrder)
{
    addFrames(kThreeFrames);
    const ToolRun run = runTool(basicArgs("anim.gif"));
    ASSERT_TRUE(run.normalExit()) << run.describe();
    ASSERT_EQ(run.out.toStdString(), kSuccessText) << run.describe();

    const QList<EncoderCall> recorded = calls();
    // The next lines index the second call, so the test has to stop here if it is missing.
    ASSERT_EQ(recorded.size(), 2);
    // The temporary name is new in each run. It is read from the recording first, checked for its
    // form, and then used to build the exact log.
    const QString argument = recorded[1].args.last();
    const QString movie = recorded[1].movie;
    const QString output = ws.out() + "/anim.gif";
    EXPECT_TRUE(IsEncoderPathFor(argument, output)) << argument.toStdString();
    EXPECT_TRUE(IsTemporaryFor(movie, output)) << movie.toStdString();
    QStringList expected = GifJobLinesToSweep(tool, bin, ws, 0, "done", argument, {});
    // The movie takes its place once the staged copies are gone, before the sweep.
    expected.insert(expected.indexOf(kCreator + "CreateAVI():deleted 3 temp image files (created for ffmpeg)") + 1,
                    kCreator + "CreateAVI():moved " + movie + " to " + output);
    expected += kCreator + "CreateAVI():End";
    expected += kJob + "CreateMovie():AVI is created";
    // Logged on success only; a failed job goes from its failure line straight to the closing
    // sweep.
    expected += kJob + "CreateMovie():GdiplusShutdown completed";
    expected += kSweep;
    expected += kJob + "End";
    EXPECT_TRUE(LogMatches(log(), expected));
}

TEST_F(FakeEncoderTest, FailingGifJobLogsBothRunsCleanUpAndFailure)
{
    addFrames(kThreeFrames);
    const ToolRun run = runTool(basicArgs("anim.gif"), {{"FAKE_FFMPEG_MODE", "exit1"}});
    ASSERT_TRUE(run.normalExit()) << run.describe();
    ASSERT_EQ(run.out.toStdString(), kFailureText) << run.describe();

    const QList<EncoderCall> recorded = calls();
    // Both runs are made and logged, although the first one already failed.
    ASSERT_EQ(recorded.size(), 2);
    const QString argument = recorded[1].args.last();
    EXPECT_TRUE(IsEncoderPathFor(argument, ws.out() + "/anim.gif")) << argument.toStdString();
    // The encoder wrote nothing under that name, so nothing is removed there.
    QStringList expected = GifJobLinesToSweep(tool, bin, ws, 1, "failed: *", argument, {});
    // The fake's frames are text: after the encoder's failure the first is named.
    const QString deleted = kCreator + "CreateAVI():deleted 3 temp image files (created for ffmpeg)";
    // Inserted at the index of the deletion line, which moves that line down: the frame is looked
    // at while the job still has its staged copies.
    expected.insert(expected.indexOf(deleted),
                    kCreator + "CreateAVI():frame " + ws.in()
                        + "/frame_1.png is not a PNG image: it holds text (\"image bytes of frame_1.png\")");
    expected += kCreator + "CreateAVI():encoder failed, no animation was made";
    expected += kJob + "CreateMovie():AVI creation failed";
    expected += kSweep;
    expected += kJob + "End";
    const QStringList messages = log();
    EXPECT_TRUE(LogMatches(messages, expected));
    // The comparison above left the reason open with "*", so the exit code is looked for here, in
    // each failed run.
    for (const QString& message : messages) {
        if (message.startsWith(kRunner + "failed: ")) {
            EXPECT_TRUE(message.contains("exit code 1")) << message.toStdString();
        }
    }
}

TEST_F(FakeEncoderTest, ProductFramesJobLogsNoStaging)
{
    addFrames({"_pltImgTemp_1.png", "_pltImgTemp_2.png"}, "work");
    // The same folder serves as working folder and image folder, and "-PELLIX_IMAGES 1" declares
    // the frames in it as the product's own.
    const ToolRun run = runTool({"@R@/work", "@R@/work", "@R@/out/anim.avi", "-PELLIX_IMAGES", "1"});
    ASSERT_TRUE(run.normalExit()) << run.describe();
    ASSERT_EQ(run.out.toStdString(), kSuccessText) << run.describe();

    const QString work = ws.work();
    const QString output = ws.out() + "/anim.avi";
    QStringList expected = JobOpening(tool + " " + work + " " + work + " " + output + " -PELLIX_IMAGES 1 ",
                                      "Create Movie from Images created by Pellix");
    // Follows the opening directly: with frames already named for the encoder, no
    // RenameTheImageFiles line may come between.
    expected += PatternAndEncoderLines(bin);
    const QList<EncoderCall> recorded = calls();
    ASSERT_EQ(recorded.size(), 1);
    const QString argument = recorded[0].args.last();
    const QString movie = recorded[0].movie;
    EXPECT_TRUE(IsEncoderPathFor(argument, output)) << argument.toStdString();
    EXPECT_TRUE(IsTemporaryFor(movie, output)) << movie.toStdString();
    expected += EncoderRunLines(bin + "/ffmpeg",
                                {"-framerate", "16", "-i", work + "/_pltImgTemp_%1d.png", "-q:v", "2", "-c:v",
                                 "msmpeg4v3", "-pix_fmt", "yuv420p", argument},
                                0, "done");
    // Takes the place of the line with the number of deleted copies. The move of the movie still
    // comes after it and before the sweep, as in the job with staging.
    expected += kCreator + "CreateAVI():no temp image files are created for ffmpeg";
    expected += kCreator + "CreateAVI():moved " + movie + " to " + output;
    expected += kSweep;
    expected += kCreator + "CreateAVI():End";
    expected += kJob + "CreateMovie():AVI is created";
    expected += kJob + "CreateMovie():GdiplusShutdown completed";
    expected += kSweep;
    expected += kJob + "End";
    EXPECT_TRUE(LogMatches(log(), expected));
}

// ---------------------------------------------------------------------------
// Encoder failures

struct FailureCase {
    const char* name;
    const char* mode;                  // FAKE_FFMPEG_MODE
    const char* output;                // file name in out/
    // With nullptr the variable is not set and the default limit holds.
    const char* timeout;               // PELLIX_ENCODER_TIMEOUT; nullptr: unset
    bool executable;                   // whether the encoder file may be executed
    // May be lower than the number of outcomes: an encoder file that may not be executed gives two
    // failed runs in the log and no call that reached the script.
    int encoderCalls;                  // calls that reached the fake
    // Failure reasons are matched as a part of the logged text, so a row names just the words that
    // matter.
    std::vector<const char*> outcomes; // per run: "done", or what its failure reason names
    const char* stdinState;            // what the fake read from standard input; nullptr: not checked
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// A mode with a comma gives each of the two GIF runs its own behaviour: "exit1,ok" fails the
// palette run and lets the movie run succeed. A single word holds for both runs. The job fails
// even if just one of its runs did, including the first one when the second reports "done".
const FailureCase kFailureCases[] = {
    {"ExitCodeGif", "exit1", "anim.gif", nullptr, true, 2, {"exit code 1", "exit code 1"}, nullptr},
    {"FirstGifRunFails", "exit1,ok", "anim.gif", nullptr, true, 2, {"exit code 1", "done"}, nullptr},
    {"SecondGifRunFails", "ok,exit1", "anim.gif", nullptr, true, 2, {"done", "exit code 1"}, nullptr},
    {"SignalAvi", "signal", "anim.avi", nullptr, true, 1, {"signal"}, nullptr},
    {"SignalGif", "signal", "anim.gif", nullptr, true, 2, {"signal", "signal"}, nullptr},
    {"HangGif", "hang", "anim.gif", "1", true, 2, {"no progress for 1 s", "no progress for 1 s"}, nullptr},
    {"HangIgnoringTerminateAvi", "stubborn", "anim.avi", "1", true, 1, {"no progress for 1 s"}, nullptr},
    // Were standard input left open, the fake would wait for its answer until the limit.
    {"PromptReadsEndOfFileMp4", "prompt", "anim.mp4", "60", true, 1, {"exit code 1"}, "eof"},
    {"NoOutputWmv", "nooutput", "anim.wmv", nullptr, true, 1, {"no output file"}, nullptr},
    {"NoPaletteGif", "nooutput,ok", "anim.gif", nullptr, true, 2, {"no output file", "done"}, nullptr},
    {"EmptyOutputMkv", "empty", "anim.mkv", nullptr, true, 1, {"empty output file"}, nullptr},
    {"EmptyOutputGif", "ok,empty", "anim.gif", nullptr, true, 2, {"done", "empty output file"}, nullptr},
    {"NotExecutableGif",
     "ok",
     "anim.gif",
     nullptr,
     false,
     0,
     {"could not be started", "could not be started"},
     nullptr},
    {"SilentSleeperAvi", "hang", "anim.avi", "2", true, 1, {"the encoder made no progress for 2 s"}, nullptr},
    {"PartOfTheOutputThenExit1Avi", "partial", "anim.avi", nullptr, true, 1, {"exit code 1"}, nullptr},
    {"PartOfTheGifThenExit1", "ok,partial", "anim.gif", nullptr, true, 2, {"done", "exit code 1"}, nullptr},
    // ffmpeg's own count ("frame=    2") is below the 3 frames handed over.
    {"FewerFramesWrittenAvi", "stats", "anim.avi", nullptr, true, 1, {"wrote 2 of 3 frames"}, nullptr},
    {"UndecodedFrameMp4",
     "undecoded",
     "anim.mp4",
     nullptr,
     true,
     1,
     {"could not decode a frame: Error while decoding stream #0:0: Invalid data found when processing input"},
     nullptr},
    {"UndecodedFrameGif", "ok,undecoded", "anim.gif", nullptr, true, 2, {"done", "could not decode a frame"}, nullptr},
};

class FailureTest : public FakeEncoderTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, RunIsReportedAsFailedAndCleanedUp)
{
    const FailureCase& c = GetParam();
    if (!c.executable) {
        // The fixture has already put a runnable fake in place; this one replaces it with a file
        // that lacks the right to be executed.
        ASSERT_TRUE(installEncoder(false));
    }
    addFrames(kThreeFrames);
    // Taken before the run, since staging may link to the source files and a careless write or
    // removal would then reach them.
    const Tree sources = SnapshotTree(ws.in());
    QMap<QString, QString> environment = {{"FAKE_FFMPEG_MODE", c.mode}};
    if (c.timeout)
        environment.insert("PELLIX_ENCODER_TIMEOUT", c.timeout);

    const ToolRun run = runTool(basicArgs(c.output), environment);
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.toStdString(), kFailureText) << run.describe();

    const QList<EncoderCall> recorded = calls();
    EXPECT_EQ(recorded.size(), c.encoderCalls);
    // Matters most for the hanging modes, above all the one that ignores a request to terminate:
    // the tool may not end while its encoder lives on.
    for (const EncoderCall& call : recorded)
        EXPECT_FALSE(ProcessAlive(call.pid)) << "the encoder (pid " << call.pid << ") is still running";
    if (c.stdinState) {
        // The first call is indexed next, so an empty recording has to stop the test here.
        ASSERT_FALSE(recorded.isEmpty());
        EXPECT_EQ(recorded[0].stdinState.toStdString(), c.stdinState);
    }

    // One outcome line per run, in order, each failure with its reason.
    const QStringList messages = log();
    QStringList outcomes;
    for (const QString& message : messages) {
        // Keeps the result lines of the runs in their logged order and drops the runner's other
        // lines, such as "Start" and the arguments.
        if (message == kRunner + "done" || message.startsWith(kRunner + "failed: "))
            outcomes.append(message.mid(kRunner.size()));
    }
    // Stops on a difference, because the loop below picks the expected outcome by the same index.
    ASSERT_EQ(outcomes.size(), static_cast<int>(c.outcomes.size())) << messages.join("\n").toStdString();
    for (int n = 0; n < outcomes.size(); ++n) {
        const QString expected = c.outcomes[n];
        if (expected == "done") {
            EXPECT_EQ(outcomes[n].toStdString(), "done");
        } else {
            EXPECT_TRUE(outcomes[n].startsWith("failed: ") && outcomes[n].contains(expected))
                << "run " << n + 1 << ": " << outcomes[n].toStdString()
                << "\nexpected a failure naming: " << expected.toStdString();
        }
    }

    // Clean-up first, then the failure, whatever the runs did.
    const QStringList tail = {kCreator + "CreateAVI():deleted 3 temp image files (created for ffmpeg)",
                              kJob + "CleanTrails:Start",
                              kJob + "CleanTrails:End",
                              kCreator + "CreateAVI():encoder failed, no animation was made",
                              kJob + "CreateMovie():AVI creation failed",
                              kJob + "CleanTrails:Start",
                              kJob + "CleanTrails:End",
                              kJob + "End"};
    // Keeps the start position below from becoming negative when the log is too short.
    ASSERT_GE(messages.size(), tail.size());
    // Just the last eight lines are compared. What comes before them depends on the row: one run
    // or two, and sometimes a line about a frame.
    EXPECT_TRUE(LogMatches(messages.mid(messages.size() - tail.size()), tail));

    // Staged copies and palette are gone; the sources are untouched; whatever
    // the encoder wrote at the output path is gone too.
    EXPECT_EQ(ToStd(LeftInWorkFolder(ws.work())), ToStd(kWorkAfterEncoder));
    EXPECT_TRUE(SameTree(sources, SnapshotTree(ws.in())));
    EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd({}));
}

INSTANTIATE_TEST_SUITE_P(FakeEncoderFailures, FailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The encoder says it drew a frame from part of its data, as ffmpeg does of a
// JPEG cut short, and of some whole ones: the frames are looked at, by Qt's
// image reader and then ffprobe (the fake's report), and only a bad one fails
// the job.

struct PartialFrameCase {
    const char* name;
    const char* output; // file name in out/
    // Decides how far the check gets: with unreadable bytes Qt's reader already rejects the first
    // frame, and the report plays no part in the answer.
    bool readable;      // frames Qt's reader reads (real PNGs), or bytes it cannot
    const char* report; // FAKE_FFPROBE_REPORT: ffprobe's frame report
    // May end in "*" where the rest of the wording comes from Qt.
    const char* line;   // the job's line after its prefix ("@IN@": the image folder)
    bool success;
};

void PrintTo(const PartialFrameCase& c, std::ostream* out) { *out << c.name; }

// Each "frame|" entry in the report stands for one decoded frame, in order. A message inside the
// second entry therefore blames frame_2, and its "[mjpeg @ 0x1] " prefix is dropped from the
// reason. Two entries for three frames mean that the last one was not decoded, so frame_3 is
// named.
const PartialFrameCase kPartialFrameCases[] = {
    // Both GIF runs say so; the frames are looked at once.
    {"EveryFrameWholeGif", "anim.gif", true,
     "frame|best_effort_timestamp=0|\nframe|best_effort_timestamp=1|\nframe|best_effort_timestamp=2|\n",
     "the encoder said \"EOI missing, emulating\", but every frame reads whole", true},
    {"QtCannotReadTheFirstFrameMp4", "anim.mp4", false, "", "frame @IN@/frame_1.png cannot be read: *", false},
    {"DecoderComplainedOfTheSecondFrameMkv", "anim.mkv", true,
     "frame|best_effort_timestamp=0|\nframe|best_effort_timestamp=1|log|message=[mjpeg @ 0x1] error count: 9\n\n"
     "frame|best_effort_timestamp=2|\n",
     "frame @IN@/frame_2.png cannot be read: error count: 9", false},
    {"DecoderLostTheLastFrameGif", "anim.gif", true, "frame|best_effort_timestamp=0|\nframe|best_effort_timestamp=1|\n",
     "frame @IN@/frame_3.png cannot be read: the decoder could not decode it", false},
};

class PartialFrameTest : public FakeEncoderTest, public ::testing::WithParamInterface<PartialFrameCase> {};

TEST_P(PartialFrameTest, OnlyAFrameFoundDamagedFailsTheJob)
{
    const PartialFrameCase& c = GetParam();
    if (c.readable) {
        QString errors;
        // Real PNGs under the same three names, so that the expected lines need no other file
        // names.
        ASSERT_TRUE(GenerateFrames(ws.in(), kThreeFrames, kBarSource, &errors)) << errors.toStdString();
    } else {
        addFrames(kThreeFrames);
    }
    const Tree sources = SnapshotTree(ws.in());
    const ToolRun run =
        runTool(basicArgs(c.output), {{"FAKE_FFMPEG_MODE", "cutshort"}, {"FAKE_FFPROBE_REPORT", c.report}});
    ASSERT_TRUE(run.normalExit()) << run.describe();
    const QStringList messages = log();
    // Collected once and added to the checks below, because the log explains a wrong verdict
    // better than the console does.
    const std::string context = run.describe() + "\nlog:\n" + messages.join('\n').toStdString();

    // Every run itself succeeds; the verdict follows the look at the frames.
    for (const QString& message : messages)
        EXPECT_FALSE(message.startsWith(kRunner + "failed: ")) << context;
    const QString line = kCreator + "CreateAVI():" + QString(c.line).replace("@IN@", ws.in());
    const auto matches = [&](const QString& message) { return LineMatches(message, line); };
    // Counted instead of looked up: for a GIF both runs complain, and a second look at the frames
    // would go unnoticed by a check for mere presence.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(), matches), 1)
        << "expected once: " << line.toStdString() << "\n"
        << context;
    if (c.success) {
        EXPECT_EQ(run.out.toStdString(), kSuccessText) << context;
        EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd({c.output}));
    } else {
        EXPECT_EQ(run.out.toStdString(), kFailureText) << context;
        // Standard error has to name the damaged frame in the image folder, not its staged copy in
        // the working folder.
        EXPECT_TRUE(run.err.startsWith(("PellixAnimationConsole: frame " + ws.in() + "/frame_").toUtf8())) << context;
        EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd({}));
    }
    EXPECT_TRUE(SameTree(sources, SnapshotTree(ws.in())));
    EXPECT_EQ(ToStd(LeftInWorkFolder(ws.work())), ToStd(kWorkAfterEncoder));
}

INSTANTIATE_TEST_SUITE_P(FakeEncoderPartialFrame, PartialFrameTest, ::testing::ValuesIn(kPartialFrameCases),
                         [](const ::testing::TestParamInfo<PartialFrameCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The output folder after the job: the encoder writes beside the output under
// a hidden name of the run's own, and only a proven movie takes the output's
// place. A failed or stopped job removes only that file; a killed one leaves
// only it, never a movie under the output's name.

struct OutputFolderCase {
    const char* name;
    const char* mode;   // FAKE_FFMPEG_MODE
    const char* output; // file name in out/
    bool earlier;       // a file stands at the output path before the job
    // SIGTERM and SIGINT leave the tool a chance to clean up; SIGKILL does not, and the rows
    // expect different leftovers for it.
    int signal;         // sent to the tool once the movie's run writes; 0: none
    // Has a second use in the rows with a signal: the signal is held back until this many calls
    // are recorded, so a GIF job is hit in its second run.
    int encoderCalls;
    const char* outputHolds; // "earlier", "movie" (the fake's), or nullptr: nothing there
    bool temporaryStays;     // the movie's temporary file is left in out/
    // May hold placeholders for paths that are known only after the run. It is nullptr where the
    // job has nothing to remove, or had no chance to log a removal.
    const char* line; // a job line the log holds ("@TEMP@": the temporary file, "@OUT@": the output); nullptr: none
};

void PrintTo(const OutputFolderCase& c, std::ostream* out) { *out << c.name; }

// The rows cross three things: how the encoder ends, whether a file stood at the output path
// before, and the type. An earlier GIF is replaced only by a finished movie and survives a
// failure, a stop or a kill; an earlier MP4 makes the tool refuse the job with no encoder call at
// all.
const OutputFolderCase kOutputFolderCases[] = {
    {"MadeGif", "ok", "anim.gif", false, 0, 2, "movie", false, "moved @TEMP@ to @OUT@"},
    {"MadeAvi", "ok", "anim.avi", false, 0, 1, "movie", false, "moved @TEMP@ to @OUT@"},
    {"GifReplacesAnEarlierFile", "ok", "anim.gif", true, 0, 2, "movie", false, "moved @TEMP@ to @OUT@"},
    // Refused before anything is staged: the encoder never runs.
    {"EarlierMp4Refused", "ok", "anim.mp4", true, 0, 0, "earlier", false,
     "the output @OUT@ already exists: only a GIF replaces an existing file"},
    {"PartOfTheAviThenExit1", "partial", "anim.avi", false, 0, 1, nullptr, false,
     "removed the unfinished output @TEMP@"},
    {"PartOfTheGifThenExit1KeepsTheEarlierFile", "ok,partial", "anim.gif", true, 0, 2, "earlier", false,
     "removed the unfinished output @TEMP@"},
    {"SecondGifRunWritesNothing", "ok,exit1", "anim.gif", true, 0, 2, "earlier", false, nullptr},
    {"StoppedWhileWritingTheGif", "ok,grower", "anim.gif", true, SIGTERM, 2, "earlier", false,
     "removed the unfinished output @TEMP@"},
    {"StoppedWhileWritingTheMp4", "grower", "anim.mp4", false, SIGINT, 1, nullptr, false,
     "removed the unfinished output @TEMP@"},
    // SIGKILL cannot be caught: the unfinished movie stays in the run's hidden folder only.
    {"KilledWhileWritingTheGif", "ok,grower", "anim.gif", true, SIGKILL, 2, "earlier", true, nullptr},
    {"KilledWhileWritingTheMkv", "grower", "anim.mkv", false, SIGKILL, 1, nullptr, true, nullptr},
};

class OutputFolderTest : public FakeEncoderTest, public ::testing::WithParamInterface<OutputFolderCase> {
protected:
    void TearDown() override
    {
        // run() gives the process up once it has finished, so this does work only if a test is
        // left before that. It comes before the base class's clean-up, so that no tool is still
        // using the scratch folders then.
        if (m_tool)
            FinishProgram(*m_tool, 30000);
        FakeEncoderTest::TearDown();
    }

    // Runs the tool; with a signal, sends it once the movie's encoder run has written part of the movie.
    ToolRun run(const OutputFolderCase& c)
    {
        RunOptions options;
        options.workingDirectory = ws.root();
        options.environment = fakeEnvironment(ws.work(), c.mode);
        // Without a signal there is nothing to wait for, and m_tool stays empty.
        if (!c.signal)
            return RunProgram(tool, expand(basicArgs(c.output)), options);
        // Started without waiting for its end, so that the test can watch the encoder's recording
        // while the tool works. The process is held in a member to let TearDown reach it.
        m_tool = StartProgram(tool, expand(basicArgs(c.output)), options);
        // The three conditions fix the moment: the movie's run has begun, its arguments are
        // recorded, and its temporary file has grown beyond zero bytes. A signal sent sooner could
        // hit the palette run or find no unfinished movie to remove.
        const bool writing = WaitUntil([&] {
            const QList<EncoderCall> recorded = calls();
            return recorded.size() == c.encoderCalls && !recorded.last().args.isEmpty()
                && QFileInfo(recorded.last().movie).size() > 0;
        });
        // An ASSERT cannot be used in a function that returns a value. The check also has to go
        // on, so that the tool gets its signal and is ended even when the wait failed.
        EXPECT_TRUE(writing) << "the movie's run never wrote";
        ::kill(static_cast<pid_t>(m_tool->processId()), c.signal);
        const ToolRun finished = FinishProgram(*m_tool);
        // Tells TearDown that there is nothing left to finish.
        m_tool.reset();
        return finished;
    }

    // Set between the start and the end of a run that gets a signal, otherwise empty.
    std::unique_ptr<QProcess> m_tool;
};

TEST_P(OutputFolderTest, OutputIsTheProvenMovieOrAsItWas)
{
    const OutputFolderCase& c = GetParam();
    addFrames(kThreeFrames);
    const QString output = ws.out() + "/" + c.output;
    // Begins neither like a GIF nor like the fake's text, so the final check cannot mistake it for
    // a new movie.
    const QByteArray earlier = "an earlier animation\n";
    if (c.earlier)
        ws.writeFile(QString("out/") + c.output, earlier);

    const ToolRun finished = run(c);
    const QList<EncoderCall> recorded = calls();
    ASSERT_EQ(recorded.size(), c.encoderCalls) << finished.describe();
    // A refused job has no call at all, and the temporary path stays empty.
    const QString movie = recorded.isEmpty() ? QString() : recorded.last().movie;
    if (!recorded.isEmpty()) {
        EXPECT_TRUE(IsTemporaryFor(movie, output)) << movie.toStdString();
    }
    // A run ended by a signal is judged by what it leaves in the folders, not by its exit or its
    // console text.
    if (!c.signal) {
        ASSERT_TRUE(finished.normalExit()) << finished.describe();
        // outputHolds may be nullptr. QString turns that into a null string, which equals neither
        // "movie" nor "earlier", so the failure text is expected.
        EXPECT_EQ(finished.out.toStdString(), QString(c.outputHolds) == "movie" ? kSuccessText : kFailureText)
            << finished.describe();
    }
    if (c.line) {
        const QString line =
            kCreator + "CreateAVI():" + QString(c.line).replace("@TEMP@", movie).replace("@OUT@", output);
        // Looks for an entire log message equal to the line, not for a part of one.
        EXPECT_TRUE(log().contains(line)) << "expected: " << line.toStdString() << "\n"
                                          << log().join('\n').toStdString();
    }

    QStringList expectedEntries;
    if (c.outputHolds)
        expectedEntries.append(c.output);
    // What stays is the hidden folder around the movie, not a file beside the output. For
    // "out/<hidden>/anim.gif" the inner call cuts off the file name and the outer one keeps
    // "<hidden>".
    if (c.temporaryStays)
        expectedEntries.append(QFileInfo(QFileInfo(movie).path()).fileName());
    expectedEntries.sort();
    EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd(expectedEntries));
    if (QString(c.outputHolds) == "earlier") {
        // Byte for byte, since a tool that opened the earlier file for writing and then failed
        // would leave it shortened or changed.
        EXPECT_EQ(Quote(ReadFile(output)), Quote(earlier));
    } else if (QString(c.outputHolds) == "movie") {
        // The fake's GIF starts with a real header, its other types with plain text. Either one
        // shows that the finished movie was moved into place.
        const QByteArray made = ReadFile(output);
        EXPECT_TRUE(made.startsWith("GIF89a") || made.startsWith("fake encoder output")) << Quote(made);
    }
}

INSTANTIATE_TEST_SUITE_P(FakeEncoderOutputFolder, OutputFolderTest, ::testing::ValuesIn(kOutputFolderCases),
                         [](const ::testing::TestParamInfo<OutputFolderCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The watchdog: an encoder that keeps showing progress is never stopped

struct ProgressCase {
    const char* name;
    const char* mode;
    const char* timeout; // PELLIX_ENCODER_TIMEOUT; nullptr: the default of 30 s
    const char* seconds; // FAKE_FFMPEG_SECONDS
};

void PrintTo(const ProgressCase& c, std::ostream* out) { *out << c.name; }

// Each row gives one sign of life and runs longer than its limit: 45 s of standard error against
// 30, 5 s of standard output or of a growing file against 2, three frames of a second each against
// 2, and 10 s of processor time against 3. Dropping one of these signs from the watchdog fails
// just its own row.
const ProgressCase kProgressCases[] = {
    // Longer than the default limit, a line a second.
    {"StandardErrorEverySecondFor45sUnderTheDefault", "chatty", nullptr, "45"},
    {"StandardOutputEverySecondUnderTwoSeconds", "chattyout", "2", "5"},
    {"OutputGrowingEverySecondUnderTwoSeconds", "grower", "2", "5"},
    // Silent, but opening one frame after another (three frames, a second each).
    {"FramesOpenedInTurnUnderTwoSeconds", "reader", "2", "0"},
    // Silent, opening nothing, writing nothing, but working (a GIF's palette run over large JPEGs).
    {"ProcessorTimeForTenSecondsUnderThreeSeconds", "burner", "3", "10"},
};

class ProgressTest : public FakeEncoderTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressTest, EncoderThatKeepsWorkingFinishes)
{
    const ProgressCase& c = GetParam();
    addFrames(kThreeFrames);
    QMap<QString, QString> environment = {{"FAKE_FFMPEG_MODE", c.mode}, {"FAKE_FFMPEG_SECONDS", c.seconds}};
    // Where the row names no limit the variable stays unset, so the default itself is under test.
    if (c.timeout)
        environment.insert("PELLIX_ENCODER_TIMEOUT", c.timeout);
    const ToolRun run = runTool(basicArgs("anim.avi"), environment);
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.out.toStdString(), kSuccessText) << run.describe() << log().join('\n').toStdString();
    // An AVI takes one encoder run, so this one line speaks for the whole job.
    EXPECT_TRUE(log().contains(kRunner + "done"));
}

INSTANTIATE_TEST_SUITE_P(FakeEncoderProgress, ProgressTest, ::testing::ValuesIn(kProgressCases),
                         [](const ::testing::TestParamInfo<ProgressCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The generic list's movie is counted with ffprobe

struct MovieCheckCase {
    const char* name;
    // The number the fake ffprobe reports, or "fail". The movie's real content plays no part in
    // the count here.
    const char* packets;  // FAKE_FFPROBE_PACKETS; nullptr: no fake ffprobe beside the encoder
    // Just the value; the test puts "-SF" in front of it.
    const char* options;  // "-SF" value; nullptr: none
    const char* lastLine; // the job's line before the clean-up, after its prefix; nullptr: success
};

void PrintTo(const MovieCheckCase& c, std::ostream* out) { *out << c.name; }

// The number of frames expected is three at any factor: at 0.5 a count of 2 is still one too few.
// A count that cannot be had fails the job as well, whether ffprobe reports an error or cannot be
// found, and the message says which.
const MovieCheckCase kMovieCheckCases[] = {
    {"EveryFrameCounted", "3", nullptr, nullptr},
    {"OneFrameCounted", "1", nullptr, "the movie holds 1 of 3 frames"},
    // Every frame keeps its own time at any factor: none may go missing.
    {"OneFrameLessAtFactorOneHalf", "2", "0.5", "the movie holds 2 of 3 frames"},
    {"EveryFrameAtFactorOneHalf", "3", "0.5", nullptr},
    {"ProbeFails", "fail", nullptr,
     "the movie's frames could not be counted: ffprobe could not count them: fake ffprobe: Invalid data found when "
     "processing input"},
    {"NoProbeAnywhere", nullptr, nullptr,
     "the movie's frames could not be counted: ffprobe is neither beside the encoder nor on the PATH"},
};

class MovieCheckTest : public FakeEncoderTest, public ::testing::WithParamInterface<MovieCheckCase> {};

TEST_P(MovieCheckTest, GenericMovieMustHoldTheFramesHandedOver)
{
    const MovieCheckCase& c = GetParam();
    addFrames(kThreeFrames);
    QMap<QString, QString> environment;
    if (c.packets) {
        environment.insert("FAKE_FFPROBE_PACKETS", c.packets);
    } else {
        // Removing the fake is not enough: the tool would go on to look on the PATH and could find
        // an installed ffprobe. An empty folder as PATH closes that way too.
        ASSERT_TRUE(QFile::remove(bin + "/ffprobe"));
        environment.insert("PATH", ws.makeDir("empty-path"));
    }
    // MKV is one of the types built with the generic argument list, and its movie is counted even
    // after a run that reported no trouble.
    QStringList args = basicArgs("anim.mkv");
    if (c.options)
        args << "-SF" << c.options;
    const ToolRun run = runTool(args, environment);
    ASSERT_TRUE(run.normalExit()) << run.describe();
    const QStringList messages = log();
    if (!c.lastLine) {
        EXPECT_EQ(run.out.toStdString(), kSuccessText) << run.describe() << messages.join('\n').toStdString();
    } else {
        EXPECT_EQ(run.out.toStdString(), kFailureText) << run.describe();
        const QString line = kCreator + "CreateAVI():" + c.lastLine;
        EXPECT_TRUE(messages.contains(line)) << "expected: " << line.toStdString() << "\n"
                                             << messages.join('\n').toStdString();
        // A movie that failed its count is removed from its temporary place and does not reach the
        // output's name.
        EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd({}));
    }
    if (c.packets) {
        // The ffprobe beside the encoder counted the movie the encoder wrote,
        // under its temporary name, before it took the output's place.
        const QList<EncoderCall> recorded = calls();
        ASSERT_EQ(recorded.size(), 1);
        const QString movie = recorded[0].args.last();
        EXPECT_TRUE(IsEncoderPathFor(movie, ws.out() + "/anim.mkv")) << movie.toStdString();
        // The fake stores each argument followed by a zero byte, which keeps blanks inside an
        // argument apart from the gaps between arguments. The expected bytes are built in the same
        // form.
        QByteArray expected;
        for (const char* arg : {"-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                                "stream=nb_read_packets", "-of", "csv=p=0"})
            expected += QByteArray(arg) + '\0';
        // The file is handed over last, by the same path that the encoder was given to write to.
        expected += movie.toUtf8() + '\0';
        EXPECT_EQ(Quote(ReadFile(record + "/probe.args")), Quote(expected));
    }
}

INSTANTIATE_TEST_SUITE_P(FakeEncoderMovieCheck, MovieCheckTest, ::testing::ValuesIn(kMovieCheckCases),
                         [](const ::testing::TestParamInfo<MovieCheckCase>& info) { return info.param.name; });

// A GIF's frames are counted from its own image blocks (the fake writes a GIF
// of one image per frame handed over, or as many as it is told), never with ffprobe.

struct GifCheckCase {
    const char* name;
    // A number of images, or "cut" for a GIF that ends early.
    const char* images;   // FAKE_FFMPEG_GIF_FRAMES; nullptr: one per frame handed over
    const char* factor;   // "-SF" value; nullptr: none
    const char* lastLine; // the job's line before the clean-up, after its prefix; nullptr: success
};

void PrintTo(const GifCheckCase& c, std::ostream* out) { *out << c.name; }

const GifCheckCase kGifCheckCases[] = {
    {"EveryFrame", nullptr, nullptr, nullptr},
    {"OneFrameLess", "2", nullptr, "the movie holds 2 of 3 frames"},
    {"OneFrameLessAtFactorOneHalf", "2", "0.5", "the movie holds 2 of 3 frames"},
    {"MoreImagesThanFrames", "4", nullptr, nullptr},
    {"EndsBeforeItsTrailer", "cut", nullptr,
     "the movie's frames could not be counted: the file ends at byte 27, before the GIF's trailer"},
};

class GifCheckTest : public FakeEncoderTest, public ::testing::WithParamInterface<GifCheckCase> {};

TEST_P(GifCheckTest, GifMustHoldTheFramesHandedOver)
{
    const GifCheckCase& c = GetParam();
    addFrames(kThreeFrames);
    // Should the tool ask ffprobe about a GIF, it would get a failure, and the rows that expect
    // success would show it.
    QMap<QString, QString> environment = {{"FAKE_FFPROBE_PACKETS", "fail"}};
    if (c.images)
        environment.insert("FAKE_FFMPEG_GIF_FRAMES", c.images);
    QStringList args = basicArgs("anim.gif");
    if (c.factor)
        args << "-SF" << c.factor;
    const ToolRun run = runTool(args, environment);
    ASSERT_TRUE(run.normalExit()) << run.describe();
    const QStringList messages = log();
    if (!c.lastLine) {
        EXPECT_EQ(run.out.toStdString(), kSuccessText) << run.describe() << messages.join('\n').toStdString();
        EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd({"anim.gif"}));
    } else {
        EXPECT_EQ(run.out.toStdString(), kFailureText) << run.describe();
        const QString line = kCreator + "CreateAVI():" + c.lastLine;
        EXPECT_TRUE(messages.contains(line)) << "expected: " << line.toStdString() << "\n"
                                             << messages.join('\n').toStdString();
        // The reason has to reach the user as well, in the same words as in the log and with the
        // log's path after it.
        EXPECT_EQ(run.err.toStdString(),
                  ("PellixAnimationConsole: " + QString(c.lastLine) + " (the run log is " + ws.work() + "/" + kLogName
                   + ")\n")
                      .toStdString());
        EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd({})) << "a failed run left a movie behind";
    }
    // The fake ffprobe writes this file when it is called, so its absence proves that the GIF was
    // counted without it.
    EXPECT_FALSE(QFileInfo::exists(record + "/probe.args"));
}

INSTANTIATE_TEST_SUITE_P(FakeEncoderGifCheck, GifCheckTest, ::testing::ValuesIn(kGifCheckCases),
                         [](const ::testing::TestParamInfo<GifCheckCase>& info) { return info.param.name; });

// The other classic types are not counted afterwards where the encoder's own
// count tells; where it printed none, ffprobe counts the movie.
TEST_F(FakeEncoderTest, AviWmvAndMp4AreCountedAfterwardsOnlyWithoutTheEncodersCount)
{
    addFrames(kThreeFrames);
    for (const char* output : {"anim.avi", "anim.wmv", "anim.mp4"}) {
        SCOPED_TRACE(output);
        // The fake ffprobe is set to report 0 frames. Success is therefore possible only if the
        // encoder's own count was taken and ffprobe was not asked.
        const ToolRun counted =
            runTool(basicArgs(output), {{"FAKE_FFMPEG_MODE", "counted"}, {"FAKE_FFPROBE_PACKETS", "0"}});
        EXPECT_EQ(counted.out.toStdString(), kSuccessText) << counted.describe();
        EXPECT_FALSE(QFileInfo::exists(record + "/probe.args"));
        // The next run uses the same output, and for these types an existing file there makes the
        // tool refuse the job before the encoder starts.
        ASSERT_TRUE(QFile::remove(ws.out() + "/" + output));

        // The same report of 0 now decides, because this mode prints no count of its own: the job
        // fails with "0 of 3 frames".
        const ToolRun silent = runTool(basicArgs(output), {{"FAKE_FFMPEG_MODE", "ok"}, {"FAKE_FFPROBE_PACKETS", "0"}});
        EXPECT_EQ(silent.out.toStdString(), kFailureText) << silent.describe();
        EXPECT_TRUE(log().contains(kCreator + "CreateAVI():the movie holds 0 of 3 frames"));
        // Does two jobs: it proves that ffprobe was called this time, and it clears the record so
        // that the absence check in the next round of the loop means something.
        EXPECT_TRUE(QFile::remove(record + "/probe.args"));
        EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd({}));
    }
}

// An encoder that ends with 0, prints no count and writes random bytes:
// ffprobe cannot read them as a movie, and the run fails leaving nothing.
TEST_F(FakeEncoderTest, SilentGarbageIsNoMovie)
{
    // Searched on the test's own PATH. The real program is needed because the fake would report a
    // count whatever the file holds.
    const QString realProbe = QStandardPaths::findExecutable("ffprobe");
    if (realProbe.isEmpty())
        GTEST_SKIP() << "ffprobe is not installed";
    // A link cannot be made over an existing file, so the fake has to go first.
    ASSERT_TRUE(QFile::remove(bin + "/ffprobe"));
    ASSERT_TRUE(QFile::link(realProbe, bin + "/ffprobe"));
    addFrames(kThreeFrames);
    for (const char* output : {"anim.avi", "anim.wmv", "anim.mp4"}) {
        SCOPED_TRACE(output);
        const ToolRun run = runTool(basicArgs(output), {{"FAKE_FFMPEG_MODE", "garbage"}});
        EXPECT_EQ(run.out.toStdString(), kFailureText) << run.describe();
        bool notCounted = false;
        // Just the start of the message is compared, since the reason after it is worded by the
        // installed ffprobe.
        for (const QString& message : log())
            notCounted =
                notCounted || message.startsWith(kCreator + "CreateAVI():the movie's frames could not be counted: ");
        EXPECT_TRUE(notCounted) << log().join('\n').toStdString();
        EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd({}));
    }
}

// ---------------------------------------------------------------------------
// Time limit setting

struct TimeLimitCase {
    const char* name;
    const char* value;
    // "slow" is used with the value 0 alone, to have a run in which a limit read as zero seconds
    // would strike at once.
    const char* mode;
    bool notice; // a log line says the default is used
};

void PrintTo(const TimeLimitCase& c, std::ostream* out) { *out << c.name; }

// Whole numbers from 0 up are taken without a remark. Everything else falls back to the default
// and is reported, the empty value included: set but empty is not treated like unset. "1.5" is
// refused as well and not rounded.
const TimeLimitCase kTimeLimitCases[] = {
    {"ZeroMeansNoLimit", "0", "slow", false}, {"WholeSeconds", "20", "ok", false},
    {"Letters", "abc", "ok", true},           {"Empty", "", "ok", true},
    {"Negative", "-1", "ok", true},           {"Fraction", "1.5", "ok", true},
};

class TimeLimitTest : public FakeEncoderTest, public ::testing::WithParamInterface<TimeLimitCase> {};

TEST_P(TimeLimitTest, SettingIsReadOrReplacedByTheDefault)
{
    const TimeLimitCase& c = GetParam();
    addFrames(kThreeFrames);
    // All rows end in success, since a bad setting is replaced and does not stop the job.
    const ToolRun run =
        runTool(basicArgs("anim.avi"), {{"FAKE_FFMPEG_MODE", c.mode}, {"PELLIX_ENCODER_TIMEOUT", c.value}});
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.out.toStdString(), kSuccessText) << run.describe();

    bool noticed = false;
    for (const QString& message : log()) {
        // Recognised by the variable's name, so the rest of the sentence may be reworded as long
        // as it also gives the default of 30.
        if (message.startsWith(kRunner) && message.contains("PELLIX_ENCODER_TIMEOUT")) {
            noticed = true;
            EXPECT_TRUE(message.contains("30")) << message.toStdString();
        }
    }
    // Works both ways: a missing notice fails the bad values, and a needless one fails the good
    // ones.
    EXPECT_EQ(noticed, c.notice);
}

INSTANTIATE_TEST_SUITE_P(FakeEncoderTimeLimit, TimeLimitTest, ::testing::ValuesIn(kTimeLimitCases),
                         [](const ::testing::TestParamInfo<TimeLimitCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Encoder location

struct LocationCase {
    const char* name;
    bool encoderBesideTool;
    bool folderNamedFfmpegBesideTool;
    const char* pellixDir; // "@PD@": a folder under the scratch root; nullptr: unset
    bool encoderUnderPellixDir;
    // The complete list in order, so a row also shows where the search stopped: no PELLIX_DIR line
    // when the encoder was found beside the tool, and no "End" when it was not found at all.
    std::vector<const char*> lines; // GetExternalAppPath's messages, after its prefix
    const char* startedAs;          // the encoder that ran; nullptr: none
};

void PrintTo(const LocationCase& c, std::ostream* out) { *out << c.name; }

// The tool's own folder wins even if PELLIX_DIR holds an encoder too. The variable's value is
// joined as it stands, so a trailing slash gives a double one, in the log and in the path the
// encoder is started by. A folder named ffmpeg counts as not available, and the search goes on.
const LocationCase kLocationCases[] = {
    {"BesideTheTool", true, false, nullptr, false, {"Start", "Local Path:@BIN@/ffmpeg", "End"}, "@BIN@/ffmpeg"},
    {"BesideTheToolBeforePellixDir",
     true,
     false,
     "@PD@",
     true,
     {"Start", "Local Path:@BIN@/ffmpeg", "End"},
     "@BIN@/ffmpeg"},
    {"NowhereAndPellixDirUnset",
     false,
     false,
     nullptr,
     false,
     {"Start", "Local Path:@BIN@/ffmpeg", "App is not available at local folder", "PELLIX_DIR is not set"},
     nullptr},
    {"UnderPellixDir",
     false,
     false,
     "@PD@",
     true,
     {"Start", "Local Path:@BIN@/ffmpeg", "App is not available at local folder",
      "PELLIX_DIR Path:@PD@/PellixViewer/ffmpeg", "End"},
     "@PD@/PellixViewer/ffmpeg"},
    {"UnderPellixDirWithTrailingSlash",
     false,
     false,
     "@PD@/",
     true,
     {"Start", "Local Path:@BIN@/ffmpeg", "App is not available at local folder",
      "PELLIX_DIR Path:@PD@//PellixViewer/ffmpeg", "End"},
     "@PD@//PellixViewer/ffmpeg"},
    {"NotUnderPellixDirEither",
     false,
     false,
     "@PD@",
     false,
     {"Start", "Local Path:@BIN@/ffmpeg", "App is not available at local folder",
      "PELLIX_DIR Path:@PD@/PellixViewer/ffmpeg", "App is missing"},
     nullptr},
    {"FolderNamedFfmpegIsRejected",
     false,
     true,
     "@PD@",
     true,
     {"Start", "Local Path:@BIN@/ffmpeg", "App is not available at local folder",
      "PELLIX_DIR Path:@PD@/PellixViewer/ffmpeg", "End"},
     "@PD@/PellixViewer/ffmpeg"},
};

class LocationTest : public FakeEncoderTest, public ::testing::WithParamInterface<LocationCase> {};

TEST_P(LocationTest, EncoderIsLookedForBesideTheToolThenUnderPellixDir)
{
    const LocationCase& c = GetParam();
    const QString pellixDir = ws.makeDir("pellix");
    // Made for every row, so where the encoder is missing under PELLIX_DIR it is the file that is
    // missing and not the folder around it.
    ws.makeDir("pellix/PellixViewer");
    // Adds the "@PD@" placeholder to those the fixture knows; it serves the variable's value, the
    // expected lines and the expected start path alike.
    const auto place = [&](const QString& text) { return expand(QString(text)).replace("@PD@", pellixDir); };

    // The fixture has put a fake there. It has to go so that the row alone decides, and so that a
    // folder of the same name can be made.
    QFile::remove(bin + "/ffmpeg");
    if (c.encoderBesideTool) {
        ASSERT_TRUE(InstallFakeEncoder(bin + "/ffmpeg"));
    }
    if (c.folderNamedFfmpegBesideTool) {
        ASSERT_TRUE(QDir().mkpath(bin + "/ffmpeg"));
    }
    if (c.encoderUnderPellixDir) {
        ASSERT_TRUE(InstallFakeEncoder(pellixDir + "/PellixViewer/ffmpeg"));
    }
    addFrames(kThreeFrames);

    QMap<QString, QString> environment;
    if (c.pellixDir)
        environment.insert("PELLIX_DIR", place(c.pellixDir));
    const ToolRun run = runTool(basicArgs("anim.avi"), environment);
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.exitCode, c.startedAs ? 0 : 1);

    const QString prefix = kCreator + "GetExternalAppPath():";
    const QStringList messages = log();
    QStringList lines;
    int last = -1;
    for (int i = 0; i < messages.size(); ++i) {
        if (messages[i].startsWith(prefix)) {
            lines.append(messages[i].mid(prefix.size()));
            // Remembers where the search ended in the log, for the check of what comes right after
            // it.
            last = i;
        }
    }
    QStringList expected;
    for (const char* line : c.lines)
        expected.append(place(line));
    EXPECT_EQ(ToStd(lines), ToStd(expected));

    const QList<EncoderCall> recorded = calls();
    if (c.startedAs) {
        EXPECT_EQ(run.out.toStdString(), kSuccessText) << run.describe();
        ASSERT_EQ(recorded.size(), 1);
        // Compared as text, so the double slash of the row with the trailing slash has to be
        // there.
        EXPECT_EQ(recorded[0].startedAs.toStdString(), place(c.startedAs).toStdString());
    } else {
        EXPECT_EQ(run.out.toStdString(), kFailureText) << run.describe();
        EXPECT_TRUE(recorded.isEmpty());
        // The job ends right there: no encoder run, no deletion line, no End line.
        ASSERT_GE(last, 0);
        // Guards the index in the next line, in case the search was the last thing logged.
        ASSERT_LT(last + 1, messages.size());
        EXPECT_EQ(messages[last + 1].toStdString(), (kJob + "CreateMovie():AVI creation failed").toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(FakeEncoderLocation, LocationTest, ::testing::ValuesIn(kLocationCases),
                         [](const ::testing::TestParamInfo<LocationCase>& info) { return info.param.name; });

// The tool's folder comes from Qt as it stands: a "\" in it is no separator.
TEST_F(FakeEncoderTest, EncoderIsFoundBesideAToolWhosePathHoldsABackslash)
{
    // The C++ literal stands for a folder named a\b, a legal file name on Linux.
    const QString folder = ws.makeDir("opt/a\\b");
    const QString copy = InstallToolCopy(folder);
    ASSERT_FALSE(copy.isEmpty());
    ASSERT_TRUE(InstallFakeEncoder(folder + "/ffmpeg"));
    addFrames(kThreeFrames);

    // runTool would start the copy in the fixture's bin folder. This test has a copy of its own,
    // so it sets up the same options and expands the arguments by hand.
    RunOptions options;
    options.workingDirectory = ws.root();
    options.environment = fakeEnvironment(ws.work());
    const ToolRun run = RunProgram(copy, expand(basicArgs("anim.avi")), options);
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.out.toStdString(), kSuccessText) << run.describe();
    const QList<EncoderCall> recorded = calls();
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded[0].startedAs.toStdString(), (folder + "/ffmpeg").toStdString());
    EXPECT_TRUE(log().contains(kCreator + "GetExternalAppPath():Local Path:" + folder + "/ffmpeg"));
}

// ---------------------------------------------------------------------------
// Staging

TEST_F(FakeEncoderTest, StagedFramesShareTheSourcesInodesWhileTheEncoderRuns)
{
    addFrames(kThreeFrames);
    const Tree sources = SnapshotTree(ws.in());
    const ToolRun run = runTool(basicArgs("anim.avi"));
    ASSERT_TRUE(run.normalExit()) << run.describe();
    ASSERT_EQ(run.out.toStdString(), kSuccessText) << run.describe();

    const QList<EncoderCall> recorded = calls();
    ASSERT_EQ(recorded.size(), 1);
    for (int n = 1; n <= 3; ++n) {
        const FolderEntry* staged = recorded[0].entry(QString("_console_pltImgTemp_%1.png").arg(n));
        ASSERT_NE(staged, nullptr) << "frame " << n << " not staged during the call";
        // The same inode means a hard link: the encoder reads the source's own data and no bytes
        // are copied. This also explains why the sources are compared before and after in so many
        // tests, since a write to a staged name would reach them.
        EXPECT_EQ(staged->inode, InodeOf(ws.in() + QString("/frame_%1.png").arg(n))) << "frame " << n;
    }
    EXPECT_TRUE(SameTree(sources, SnapshotTree(ws.in())));
    EXPECT_EQ(ToStd(LeftInWorkFolder(ws.work())), ToStd(kWorkAfterEncoder));
}

TEST_F(FakeEncoderTest, StagedFramesAreCopiesOnAnotherFileSystem)
{
    // A hard link cannot reach across file systems, so a working folder in shared memory forces
    // the tool to copy.
    QTemporaryDir shm("/dev/shm/pellix-e2e-XXXXXX");
    if (!shm.isValid() || DeviceOf(shm.path()) == DeviceOf(ws.root()))
        GTEST_SKIP() << "no second file system at /dev/shm";
    addFrames(kThreeFrames);
    const Tree sources = SnapshotTree(ws.in());
    // The working folder lies outside the scratch root, so its path goes in as it is, and the fake
    // is told to watch it instead of "work".
    const ToolRun run = runTool({shm.path(), "@R@/in", "@R@/out/anim.wmv"}, {}, shm.path());
    ASSERT_TRUE(run.normalExit()) << run.describe();
    ASSERT_EQ(run.out.toStdString(), kSuccessText) << run.describe();

    const QList<EncoderCall> recorded = calls();
    ASSERT_EQ(recorded.size(), 1);
    for (int n = 1; n <= 3; ++n) {
        const QString source = ws.in() + QString("/frame_%1.png").arg(n);
        const FolderEntry* staged = recorded[0].entry(QString("_console_pltImgTemp_%1.png").arg(n));
        ASSERT_NE(staged, nullptr) << "frame " << n << " not staged during the call";
        // Content is compared here, because inode numbers of two file systems have nothing to do
        // with each other.
        EXPECT_EQ(staged->cksum.toStdString(), Cksum(source).toStdString()) << "frame " << n;
    }
    EXPECT_TRUE(SameTree(sources, SnapshotTree(ws.in())));
    EXPECT_EQ(ToStd(LeftInWorkFolder(shm.path())), ToStd(kWorkAfterEncoder));
}

// A staged name the tool cannot remove (the encoder put a non-empty folder
// there) is named with its reason, and the count says how many went.
TEST_F(FakeEncoderTest, StagedCopyThatCannotBeRemovedIsNamedAndNotCounted)
{
    addFrames(kThreeFrames);
    const ToolRun run = runTool(basicArgs("anim.avi"), {{"FAKE_FFMPEG_MODE", "blockcopy"}});
    ASSERT_TRUE(run.normalExit()) << run.describe();
    // The movie is complete, so a leftover that cannot be removed is reported but does not fail
    // the job.
    EXPECT_EQ(run.out.toStdString(), kSuccessText) << run.describe();

    const QStringList messages = log();
    const QString blocked = ws.work() + "/_console_pltImgTemp_1.png";
    const int named = messages.indexOf(kCreator + "CreateAVI():could not remove " + blocked + ": Is a directory");
    // Three frames were staged and one name is blocked, which leaves two removed.
    const int counted = messages.indexOf(kCreator + "CreateAVI():deleted 2 temp image files (created for ffmpeg)");
    EXPECT_GE(named, 0) << ToStd(messages).size();
    // Besides the order, this catches a missing count line: indexOf then gives -1, which is not
    // above an index of 0 or more.
    EXPECT_GT(counted, named);
    EXPECT_TRUE(QFileInfo(blocked).isDir());
}

TEST_F(FakeEncoderTest, StaleTargetsOfAnInterruptedRunAreNeverReused)
{
    addFrames(kThreeFrames);
    // An interrupted run left a plain file, a hard link to another source and
    // a symbolic link to another source under this run's staged names.
    ws.writeFile("work/_console_pltImgTemp_1.png", "stale bytes of an earlier run");
    // Writing into this old name would change frame_3, because both names lead to the same data.
    // The tool has to remove the name before it stages frame 2 there.
    ASSERT_EQ(::link(QFile::encodeName(ws.in() + "/frame_3.png").constData(),
                     QFile::encodeName(ws.work() + "/_console_pltImgTemp_2.png").constData()),
              0);
    // Crossed on purpose: the third staged name leads to frame_1, so a tool that followed the link
    // would overwrite the first source.
    ASSERT_TRUE(QFile::link(ws.in() + "/frame_1.png", ws.work() + "/_console_pltImgTemp_3.png"));
    const Tree sources = SnapshotTree(ws.in());

    const ToolRun run = runTool(basicArgs("anim.gif"));
    ASSERT_TRUE(run.normalExit()) << run.describe();
    ASSERT_EQ(run.out.toStdString(), kSuccessText) << run.describe();

    const QList<EncoderCall> recorded = calls();
    ASSERT_EQ(recorded.size(), 2);
    // Both runs of the GIF are checked, since each reads the staged frames again.
    for (const EncoderCall& call : recorded) {
        for (int n = 1; n <= 3; ++n) {
            const QString source = ws.in() + QString("/frame_%1.png").arg(n);
            const FolderEntry* staged = call.entry(QString("_console_pltImgTemp_%1.png").arg(n));
            ASSERT_NE(staged, nullptr) << "frame " << n;
            // Every name has to hold the content of its own number. A reused leftover would show
            // stale bytes under 1, frame_3 under 2 and frame_1 under 3.
            EXPECT_EQ(staged->cksum.toStdString(), Cksum(source).toStdString()) << "frame " << n;
        }
    }
    EXPECT_TRUE(SameTree(sources, SnapshotTree(ws.in())));
    EXPECT_EQ(ToStd(LeftInWorkFolder(ws.work())), ToStd(kWorkAfterEncoder));
}

struct StagingFailureCase {
    const char* name;
    const char* blockedTarget; // a folder placed under this name in the working folder; nullptr: none
    bool readOnlyWorkFolder;
    int failingFrame;
};

void PrintTo(const StagingFailureCase& c, std::ostream* out) { *out << c.name; }

// A folder in the way of the second frame leaves one staged copy to take back; with the first
// frame blocked there is none yet.
const StagingFailureCase kStagingFailureCases[] = {
    {"FolderInTheWayOfTheSecondFrame", "_console_pltImgTemp_2.png", false, 2},
    {"FolderInTheWayOfTheFirstFrame", "_console_pltImgTemp_1.png", false, 1},
    {"ReadOnlyWorkingFolder", nullptr, true, 1},
};

class StagingFailureTest : public FakeEncoderTest, public ::testing::WithParamInterface<StagingFailureCase> {
protected:
    void TearDown() override
    {
        // Gives back the right to write, without which the files in the folder could not be
        // deleted when the scratch root is cleared.
        QFile::setPermissions(ws.work(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        FakeEncoderTest::TearDown();
    }
};

TEST_P(StagingFailureTest, FrameThatCannotBeStagedFailsTheJob)
{
    const StagingFailureCase& c = GetParam();
    // File permissions do not hold root back, so the staging would succeed.
    if (c.readOnlyWorkFolder && ::geteuid() == 0)
        GTEST_SKIP() << "root writes into a read-only folder";
    addFrames(kThreeFrames);
    const Tree sources = SnapshotTree(ws.in());
    QStringList left = {kLogName};
    if (c.blockedTarget) {
        // The folder inside makes the obstacle non-empty, so a plain removal of an old target
        // cannot clear it away.
        ws.makeDir(QString("work/") + c.blockedTarget + "/inside");
        left.append(c.blockedTarget);
    }
    if (c.readOnlyWorkFolder) {
        // The log has to exist beforehand: no new file can be made in a read-only folder, but an
        // existing one can still be written to, and the checks below need its lines.
        ws.writeFile(QString("work/") + kLogName, QByteArray());
        ASSERT_TRUE(QFile::setPermissions(ws.work(), QFile::ReadOwner | QFile::ExeOwner));
    }

    const ToolRun run = runTool(basicArgs("anim.gif"));
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.toStdString(), kFailureText) << run.describe();
    EXPECT_TRUE(calls().isEmpty());

    // The first arg() fills %1 and %2 together. The next one replaces the lowest number left,
    // which is %3 in both places, and the last fills %4. For the second frame this gives
    // "frame_2.png -> .../_console_pltImgTemp_2.png".
    const QString failed =
        QString("%1RenameTheImageFiles():CopyFile failed: %2/frame_%3.png -> %4/_console_pltImgTemp_%3.png")
            .arg(kCreator, ws.in())
            .arg(c.failingFrame)
            .arg(ws.work());
    const QStringList messages = log();
    EXPECT_TRUE(messages.contains(failed)) << "no line\n"
                                           << failed.toStdString() << "\nin\n"
                                           << messages.join("\n").toStdString();
    // The job stops at the frame that failed: staging does not report its end and the input
    // pattern is not built.
    EXPECT_FALSE(messages.contains(kCreator + "RenameTheImageFiles():End"));
    EXPECT_FALSE(messages.contains(kCreator + "GetTheInputFormatFor_ffmpeg():Start"));
    EXPECT_TRUE(messages.contains(kJob + "CreateMovie():AVI creation failed"));

    // The copies made before the failure are removed again.
    EXPECT_EQ(ToStd(LeftInWorkFolder(ws.work())), ToStd(Sorted(left)));
    EXPECT_TRUE(SameTree(sources, SnapshotTree(ws.in())));
}

INSTANTIATE_TEST_SUITE_P(FakeEncoderStaging, StagingFailureTest, ::testing::ValuesIn(kStagingFailureCases),
                         [](const ::testing::TestParamInfo<StagingFailureCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Command line, console and exit status

struct CommandLineCase {
    const char* name;
    std::vector<const char*> args;
    int exitCode;
    const char* console;
    // Named relative to the scratch root. With nullptr the test searches the whole scratch root
    // and expects to find no log.
    const char* logFolder;        // created before the run; nullptr: no log may appear anywhere
    std::vector<const char*> log; // the whole log
};

void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

// A start without arguments is the one row that ends with 0. A working folder alone is too little
// for a job but enough for a log. If the first argument holds both "/gif" and "/avi", the GIF help
// is printed. A working folder that does not exist gives the failure text and no log, since there
// is no place to write one.
const CommandLineCase kCommandLineCases[] = {
    {"NoArgument", {}, 0, "", nullptr, {}},
    {"OnlyWorkingFolder",
     {"@R@/work"},
     1,
     "",
     "work",
     {"PellixAnimationConsole: Version: @VERSION@", "PellixAnimationConsole: Linux64 Application",
      "PellixAnimationConsole::Args-> @TOOL@ @R@/work ", "PellixAnimationConsole::CleanTrails:Start",
      "PellixAnimationConsole::CleanTrails:End", "PellixAnimationConsole::End"}},
    // A first argument holding "/gif" or "/avi" that names no folder asks for a help text: nothing is written.
    {"GifHelp", {"@R@/gif", "@R@/in", "@R@/out/anim.gif"}, 1, kGifHelp, nullptr, {}},
    {"AviHelp", {"@R@/avi"}, 1, kAviHelp, nullptr, {}},
    {"GifHelpBeforeAviHelp", {"@R@/avi/gif", "@R@/in", "@R@/out/anim.avi"}, 1, kGifHelp, nullptr, {}},
    // An existing folder is a working folder, whatever its name holds.
    {"FolderNamedGifIsAWorkingFolder",
     {"@R@/gif"},
     1,
     "",
     "gif",
     {"PellixAnimationConsole: Version: @VERSION@", "PellixAnimationConsole: Linux64 Application",
      "PellixAnimationConsole::Args-> @TOOL@ @R@/gif ", "PellixAnimationConsole::CleanTrails:Start",
      "PellixAnimationConsole::CleanTrails:End", "PellixAnimationConsole::End"}},
    {"MissingWorkingFolder", {"@R@/missing", "@R@/in", "@R@/out/anim.avi"}, 1, kFailureText, nullptr, {}},
};

class CommandLineTest : public FakeEncoderTest, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLineTest, ConsoleExitStatusAndLog)
{
    const CommandLineCase& c = GetParam();
    // The images are there in every row, so a missing encoder call cannot be put down to missing
    // input.
    addFrames(kThreeFrames);
    if (c.logFolder)
        ws.makeDir(c.logFolder);

    const ToolRun run = runTool(ToQt(c.args));
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.exitCode, c.exitCode) << run.describe();
    EXPECT_EQ(run.out.toStdString(), c.console) << run.describe();
    // Standard error, no terminal: a failed job's reason, or the usage for a start without arguments.
    if (!c.args.empty() && run.out == kFailureText) {
        EXPECT_TRUE(run.err.startsWith("PellixAnimationConsole: ")) << run.describe();
        // One line break means one line: the reason and nothing after it.
        EXPECT_EQ(run.err.count('\n'), 1) << run.describe();
    } else if (!c.args.empty()) {
        EXPECT_EQ(run.err.toStdString(), "");
    }

    if (c.logFolder) {
        // The whole scratch root is searched, so a log written to a second place would show up as
        // well.
        EXPECT_EQ(ToStd(LogFilesUnder(ws.root())), ToStd({ws.path(c.logFolder) + "/" + kLogName}));
        // Compared in full and without wildcards, which the tool's version line allows because
        // expand puts in the version.
        EXPECT_EQ(ToStd(log(c.logFolder)), ToStd(expand(ToQt(c.log))));
    } else {
        EXPECT_TRUE(LogFilesUnder(ws.root()).isEmpty()) << ToStd(LogFilesUnder(ws.root())).front();
        // A mistyped working folder must not be created by the run.
        EXPECT_FALSE(QFile::exists(ws.path("missing")));
    }
    EXPECT_TRUE(calls().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(FakeEncoderCommandLine, CommandLineTest, ::testing::ValuesIn(kCommandLineCases),
                         [](const ::testing::TestParamInfo<CommandLineCase>& info) { return info.param.name; });

struct DanglingOptionCase {
    const char* name;
    std::vector<const char*> options;
    // Spelled as typed, so the row with "-sf" shows that the message repeats the user's own
    // spelling and not a fixed form.
    const char* option;
};

void PrintTo(const DanglingOptionCase& c, std::ostream* out) { *out << c.name; }

// The bad option is last in each row, so no value can follow it. In the second row a complete "-FR
// 12" comes first and must not be blamed. "-IMG_DIM 640" has one value, but neither a second one
// nor the WxH form.
const DanglingOptionCase kDanglingOptionCases[] = {
    {"FrameRateWithoutValue", {"-FR"}, "-FR"},
    {"FactorWithoutValue", {"-FR", "12", "-sf"}, "-sf"},
    {"SizeWithOneValue", {"-IMG_DIM", "640"}, "-IMG_DIM"},
    {"ProductFlagWithoutValue", {"-PELLIX_IMAGES"}, "-PELLIX_IMAGES"},
};

class DanglingOptionTest : public FakeEncoderTest, public ::testing::WithParamInterface<DanglingOptionCase> {};

TEST_P(DanglingOptionTest, ParserFailsNamingTheOption)
{
    const DanglingOptionCase& c = GetParam();
    addFrames(kThreeFrames);
    const ToolRun run = runTool(basicArgs("anim.avi") + ToQt(c.options));
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.exitCode, 1);
    // As with a value out of range, the parser's refusal prints nothing on standard output, in
    // contrast to a failed job.
    EXPECT_EQ(run.out.toStdString(), "") << run.describe();
    EXPECT_TRUE(calls().isEmpty());

    const QStringList messages = log();
    bool named = false;
    // Requires the parser's prefix and the option in the same message. The option alone would
    // prove nothing, because the log also holds the line with all arguments.
    for (const QString& message : messages)
        named = named || (message.startsWith(kJob + "ParseCommandLineForAVI") && message.contains(c.option));
    EXPECT_TRUE(named) << "no parser line names " << c.option;
    EXPECT_TRUE(messages.contains(kJob + "CreateMovie():ParseCommandLine failed "));
    // Shows that the job ended in the parser, before images were collected or staged.
    EXPECT_FALSE(messages.contains(kCreator + "CreateAVI():Start"));
}

INSTANTIATE_TEST_SUITE_P(FakeEncoderCommandLine, DanglingOptionTest, ::testing::ValuesIn(kDanglingOptionCases),
                         [](const ::testing::TestParamInfo<DanglingOptionCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Headless runs

struct HeadlessCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> environment;
};

void PrintTo(const HeadlessCase& c, std::ostream* out) { *out << c.name; }

// Unset and empty are separate rows because a program can tell them apart: an empty DISPLAY exists
// but names no display. In the last row the caller has already chosen a Qt platform, and the tool
// has to work with that choice too.
const HeadlessCase kHeadlessCases[] = {
    {"NoDisplayVariables", {}},
    {"EmptyDisplayVariables", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}},
    {"OffscreenChosenByTheCaller", {{"QT_QPA_PLATFORM", "offscreen"}}},
};

class HeadlessTest : public FakeEncoderTest, public ::testing::WithParamInterface<HeadlessCase> {};

TEST_P(HeadlessTest, JobRunsWithoutADisplay)
{
    addFrames(kThreeFrames);
    QMap<QString, QString> environment;
    for (const auto& [name, value] : GetParam().environment)
        environment.insert(name, value);
    const ToolRun run = runTool(basicArgs("anim.gif"), environment);
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.toStdString(), kSuccessText) << run.describe();
    // A GIF job that got through both its encoder runs, so the tool did not give up half way for
    // want of a display.
    EXPECT_EQ(calls().size(), 2);
}

INSTANTIATE_TEST_SUITE_P(FakeEncoderHeadless, HeadlessTest, ::testing::ValuesIn(kHeadlessCases),
                         [](const ::testing::TestParamInfo<HeadlessCase>& info) { return info.param.name; });

} // namespace
