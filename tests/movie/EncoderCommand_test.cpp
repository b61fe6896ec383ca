#include "movie/EncoderCommand.h"
#include "movie/EncoderPaths.h"
#include "movie/RunVerdict.h"

#include "util/plGlobals.h"

#include <QFile>

#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using encoder::OutputType;

const QString kPattern = "/data/work/_console_pltImgTemp_%3d.png";
const QString kPalette = "/data/work/_tlp_palette_.png";
const QString kOutput = "/data/out/anim.gif";

std::string Joined(const QStringList& list) { return list.join(" | ").toStdString(); }

struct ListCase {
    const char* name;
    std::function<QStringList()> compose;
    QStringList expected;
};

void ExpectLists(const std::vector<ListCase>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList actual = c.compose();
        EXPECT_EQ(actual.size(), c.expected.size());
        EXPECT_EQ(Joined(actual), Joined(c.expected));
    }
}

// ---------------------------------------------------------------------------
// Argument lists, argument by argument: 16 frames per second, factor 1, 800 x 600.

TEST(EncoderArgs, ListsOfEveryOutputType)
{
    ExpectLists({
        {"gif palette run",
         [] { return encoder::GifPaletteArgs(kPattern, 1.0f, kPalette); },
         {"-v", "warning", "-i", kPattern, "-vf",
          "settb=AVTB,setpts=1*PTS,fps=25/1,scale=-1:-1:flags=lanczos,palettegen", "-y", kPalette}},
        {"gif palette-use run",
         [] { return encoder::GifPaletteUseArgs(kPattern, kPalette, 1.0f, kOutput); },
         {"-v", "warning", "-i", kPattern, "-i", kPalette, "-lavfi",
          "settb=AVTB,setpts=1*PTS,fps=25/1,scale=-1:-1:flags=lanczos [x]; [x][1:v] paletteuse", "-y", kOutput}},
        {"avi",
         [] { return encoder::AviArgs(kPattern, 16, "/data/out/a.avi"); },
         {"-framerate", "16", "-i", kPattern, "-q:v", "2", "-c:v", "msmpeg4v3", "-pix_fmt", "yuv420p",
          "/data/out/a.avi"}},
        {"wmv",
         [] { return encoder::WmvArgs(kPattern, 16, "/data/out/a.wmv"); },
         {"-framerate", "16", "-i", kPattern, "-qscale", "1", "-vcodec", "msmpeg4v3", "/data/out/a.wmv"}},
        {"mp4",
         [] { return encoder::Mp4Args(kPattern, 16, 800, 600, "/data/out/a.mp4"); },
         {"-framerate", "16", "-i", kPattern, "-c:v", "libx264", "-vf", "scale=800:600", "-pix_fmt", "yuv420p",
          "/data/out/a.mp4"}},
        {"fallback",
         [] { return encoder::FallbackArgs(kPattern, 16, 1.0f, "/data/out/a.mkv"); },
         {"-r", "16", "-i", kPattern, "-qscale", "1", "-filter:v", "settb=AVTB,setpts=1*PTS,fps=16/1",
          "/data/out/a.mkv"}},
        {"webp",
         [] { return encoder::WebpArgs(kPattern, 16, 1.0f, "/data/out/a.webp"); },
         {"-r", "16", "-i", kPattern, "-c:v", "libwebp", "-lossless", "0", "-quality", "90", "-compression_level", "4",
          "-loop", "0", "-filter:v", "settb=AVTB,setpts=1*PTS,fps=16/1", "/data/out/a.webp"}},
        {"apng",
         [] { return encoder::ApngArgs(kPattern, 16, 1.0f, "/data/out/a.apng"); },
         {"-r", "16", "-i", kPattern, "-qscale", "1", "-filter:v", "settb=AVTB,setpts=1*PTS,fps=16/1", "-plays", "0",
          "/data/out/a.apng"}},
    });
}

// With a fit, every list scales and pads its frames first; a list without
// a filter of its own gets one right before its output.
TEST(EncoderArgs, ListsWithAFitFitTheirFramesFirst)
{
    const encoder::Fit fit{320, 240, false};
    const QString fitted =
        "scale=320:240:force_original_aspect_ratio=decrease,pad=320:240:(ow-iw)/2:(oh-ih)/2:color=black:eval=frame,"
        "setsar=1";
    const QString inColour = fitted + "," + encoder::NoGreyOrPaletteFilter();
    ExpectLists({
        {"gif palette run",
         [&] { return encoder::GifPaletteArgs(kPattern, 1.0f, kPalette, fit); },
         {"-v", "warning", "-i", kPattern, "-vf",
          fitted + ",settb=AVTB,setpts=1*PTS,fps=25/1,scale=-1:-1:flags=lanczos,palettegen", "-y", kPalette}},
        {"gif palette-use run",
         [&] { return encoder::GifPaletteUseArgs(kPattern, kPalette, 1.0f, kOutput, fit); },
         {"-v", "warning", "-i", kPattern, "-i", kPalette, "-lavfi",
          fitted + ",settb=AVTB,setpts=1*PTS,fps=25/1,scale=-1:-1:flags=lanczos [x]; [x][1:v] paletteuse", "-y",
          kOutput}},
        {"avi",
         [&] { return encoder::AviArgs(kPattern, 16, "/data/out/a.avi", fit); },
         {"-framerate", "16", "-i", kPattern, "-q:v", "2", "-c:v", "msmpeg4v3", "-pix_fmt", "yuv420p", "-vf", fitted,
          "/data/out/a.avi"}},
        {"wmv",
         [&] { return encoder::WmvArgs(kPattern, 16, "/data/out/a.wmv", fit); },
         {"-framerate", "16", "-i", kPattern, "-qscale", "1", "-vcodec", "msmpeg4v3", "-vf", fitted,
          "/data/out/a.wmv"}},
        {"mp4: the fit in the place of the scale",
         [&] { return encoder::Mp4Args(kPattern, 16, 800, 600, "/data/out/a.mp4", fit); },
         {"-framerate", "16", "-i", kPattern, "-c:v", "libx264", "-vf", fitted, "-pix_fmt", "yuv420p",
          "/data/out/a.mp4"}},
        {"fallback: no grey or palette format",
         [&] { return encoder::FallbackArgs(kPattern, 16, 1.0f, "/data/out/a.mkv", fit); },
         {"-r", "16", "-i", kPattern, "-qscale", "1", "-filter:v", inColour + ",settb=AVTB,setpts=1*PTS,fps=16/1",
          "/data/out/a.mkv"}},
        {"webp",
         [&] { return encoder::WebpArgs(kPattern, 16, 1.0f, "/data/out/a.webp", fit); },
         {"-r", "16", "-i", kPattern, "-c:v", "libwebp", "-lossless", "0", "-quality", "90", "-compression_level", "4",
          "-loop", "0", "-filter:v", fitted + ",settb=AVTB,setpts=1*PTS,fps=16/1", "/data/out/a.webp"}},
        {"apng: no grey or palette format",
         [&] { return encoder::ApngArgs(kPattern, 16, 1.0f, "/data/out/a.apng", fit); },
         {"-r", "16", "-i", kPattern, "-qscale", "1", "-filter:v", inColour + ",settb=AVTB,setpts=1*PTS,fps=16/1",
          "-plays", "0", "/data/out/a.apng"}},
    });
    EXPECT_EQ(encoder::FitFilter({640, 360, true}).toStdString(),
              "scale=640:360:force_original_aspect_ratio=decrease,pad=640:360:(ow-iw)/2:(oh-ih)/2:color=black@0:"
              "eval=frame,setsar=1");
    EXPECT_EQ(encoder::NoGreyOrPaletteFilter().toStdString(),
              "noformat=pix_fmts=gray|gray9be|gray9le|gray10be|gray10le|gray12be|gray12le|gray14be|gray14le|gray16be|"
              "gray16le|grayf32be|grayf32le|ya8|ya16be|ya16le|pal8|monob|monow");
}

// The frame the frames are fitted into: an MP4's own size (a side of 0 the
// first frame's), every other type's the first frame's as shown.
TEST(EncoderFit, OutputSizeWhereSetOtherwiseTheFirstFrames)
{
    const struct {
        const char* name;
        OutputType type;
        int width, height;
        QSize first;
        bool alpha;
        std::optional<encoder::Fit> fit;
    } cases[] = {
        {"mp4 default size, first frame 1280x720",
         OutputType::Mp4,
         800,
         600,
         {1280, 720},
         false,
         encoder::Fit{800, 600, false}},
        {"mp4, first frame unknown", OutputType::Mp4, 800, 600, QSize(), false, encoder::Fit{800, 600, false}},
        {"mp4 0 0: the first frame's", OutputType::Mp4, 0, 0, {1280, 720}, true, encoder::Fit{1280, 720, true}},
        {"mp4 0 600: the first frame's width",
         OutputType::Mp4,
         0,
         600,
         {1280, 720},
         false,
         encoder::Fit{1280, 600, false}},
        {"mp4 0 0, first frame unknown", OutputType::Mp4, 0, 0, QSize(), false, std::nullopt},
        {"gif: the first frame's, the size option aside",
         OutputType::Gif,
         800,
         600,
         {3024, 4032},
         false,
         encoder::Fit{3024, 4032, false}},
        {"webp with alpha", OutputType::WebP, 800, 600, {64, 48}, true, encoder::Fit{64, 48, true}},
        {"avi, first frame unknown", OutputType::Avi, 800, 600, QSize(), false, std::nullopt},
        {"fallback, an empty first frame", OutputType::Fallback, 800, 600, QSize(0, 0), false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<encoder::Fit> fit = encoder::FitFor(c.type, c.width, c.height, c.first, c.alpha);
        ASSERT_EQ(fit.has_value(), c.fit.has_value());
        if (fit) {
            EXPECT_EQ(fit->width, c.fit->width);
            EXPECT_EQ(fit->height, c.fit->height);
            EXPECT_EQ(fit->transparentPadding, c.fit->transparentPadding);
        }
    }
}

TEST(EncoderArgs, GifFramesAreReadAsAnImageSeriesOthersAsBefore)
{
    EXPECT_EQ(Joined(encoder::FrameInputOptions("gif")), Joined({"-f", "image2", "-c:v", "gif"}));
    EXPECT_EQ(Joined(encoder::FrameInputOptions("GIF")), Joined({"-f", "image2", "-c:v", "gif"}));
    for (const char* other : {"png", "jpg", "jpeg", "JPG", "tiff", "bmp", "gifx"})
        EXPECT_TRUE(encoder::FrameInputOptions(other).isEmpty()) << other;
}

TEST(EncoderArgs, FactorAndFrameRateAreWrittenAsGiven)
{
    ExpectLists({
        {"gif palette-use, factor 2.5",
         [] { return encoder::GifPaletteUseArgs(kPattern, kPalette, 2.5f, kOutput); },
         {"-v", "warning", "-i", kPattern, "-i", kPalette, "-lavfi",
          "settb=AVTB,setpts=2.5*PTS,fps=25/2.5,scale=-1:-1:flags=lanczos [x]; [x][1:v] paletteuse", "-y", kOutput}},
        {"gif palette, factor 1.5",
         [] { return encoder::GifPaletteArgs(kPattern, 1.5f, kPalette); },
         {"-v", "warning", "-i", kPattern, "-vf",
          "settb=AVTB,setpts=1.5*PTS,fps=25/1.5,scale=-1:-1:flags=lanczos,palettegen", "-y", kPalette}},
        {"fallback, factor 2.5",
         [] { return encoder::FallbackArgs(kPattern, 16, 2.5f, "a.mov"); },
         {"-r", "16", "-i", kPattern, "-qscale", "1", "-filter:v", "settb=AVTB,setpts=2.5*PTS,fps=16/2.5", "a.mov"}},
        {"webp, factor 1e+06",
         [] { return encoder::WebpArgs(kPattern, 10, 1e6f, "a.webp"); },
         {"-r", "10", "-i", kPattern, "-c:v", "libwebp", "-lossless", "0", "-quality", "90", "-compression_level", "4",
          "-loop", "0", "-filter:v", "settb=AVTB,setpts=1e+06*PTS,fps=10/1e+06", "a.webp"}},
        {"avi, rate -5",
         [] { return encoder::AviArgs(kPattern, -5, "a.avi"); },
         {"-framerate", "-5", "-i", kPattern, "-q:v", "2", "-c:v", "msmpeg4v3", "-pix_fmt", "yuv420p", "a.avi"}},
        {"fallback, rate 0",
         [] { return encoder::FallbackArgs(kPattern, 0, 1.0f, "a"); },
         {"-r", "0", "-i", kPattern, "-qscale", "1", "-filter:v", "settb=AVTB,setpts=1*PTS,fps=0/1", "a"}},
        {"mp4, 802 x 602",
         [] { return encoder::Mp4Args(kPattern, 25, 802, 602, "a.mp4"); },
         {"-framerate", "25", "-i", kPattern, "-c:v", "libx264", "-vf", "scale=802:602", "-pix_fmt", "yuv420p",
          "a.mp4"}},
    });
}

// A GIF's frame delays are hundredths of a second, 4 x the factor each: below
// 0.5 it would need delays under 2, which no viewer shows.
TEST(EncoderTimeFactor, GifRefusesFactorsBelowOneHalfOthersTakeAny)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float factor;
        OutputType type;
        const char* problem;
    } cases[] = {
        {0.5f, OutputType::Gif, ""},
        {1.0f, OutputType::Gif, ""},
        {1e6f, OutputType::Gif, ""},
        {0.4f, OutputType::Gif, "-SF 0.4 is below 0.5: a GIF shows at most 50 frames per second"},
        {0.499999f, OutputType::Gif, "-SF 0.499999 is below 0.5: a GIF shows at most 50 frames per second"},
        {0.0f, OutputType::Gif, "-SF 0 is below 0.5: a GIF shows at most 50 frames per second"},
        {-2.0f, OutputType::Gif, "-SF -2 is below 0.5: a GIF shows at most 50 frames per second"},
        {nan, OutputType::Gif, "-SF nan is below 0.5: a GIF shows at most 50 frames per second"},
        {0.1f, OutputType::Fallback, ""},
        {0.1f, OutputType::WebP, ""},
        {0.1f, OutputType::Apng, ""},
        {0.1f, OutputType::Mp4, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        EXPECT_EQ(encoder::TimeFactorProblem(c.factor, c.type).toStdString(), c.problem);
    }
}

// ---------------------------------------------------------------------------
// Output type, from the output name's extension.

TEST(EncoderOutputType, ChosenByExtensionIgnoringCase)
{
    const struct {
        const char* output;
        OutputType type;
    } cases[] = {
        {"a.gif", OutputType::Gif},
        {"a.GIF", OutputType::Gif},
        {"a.Gif", OutputType::Gif},
        {"a.avi", OutputType::Avi},
        {"a.Avi", OutputType::Avi},
        {"a.mp4", OutputType::Mp4},
        {"a.MP4", OutputType::Mp4},
        {"a.wmv", OutputType::Wmv},
        {"a.WMV", OutputType::Wmv},
        {"a.mov", OutputType::Fallback},
        {"a.mpg", OutputType::Fallback},
        {"a.mkv", OutputType::Fallback},
        {"a", OutputType::Fallback},
        {"", OutputType::Fallback},
        {"a.", OutputType::Fallback},
        {"a.gifx", OutputType::Fallback},
        {"a.gi", OutputType::Fallback},
        {"a.gif.mp4", OutputType::Mp4},
        {"a.webp", OutputType::WebP},
        {"a.WebP", OutputType::WebP},
        {"a.apng", OutputType::Apng},
        {"a.APNG", OutputType::Apng},
        {"a.png", OutputType::Fallback},
        {"a.web", OutputType::Fallback},
        // The only dot lies in a folder name: "old/anim" is no known type.
        {"/data/run.old/anim", OutputType::Fallback},
        {"/data/x.gif/anim", OutputType::Fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(encoder::OutputTypeForExtension(pxGlobals::GetFileExtn(std::string(c.output))), c.type);
    }
}

// ---------------------------------------------------------------------------
// Numbers.

TEST(EncoderNumbers, FactorInGeneralStyleWithSixDigits)
{
    const struct {
        float factor;
        const char* text;
    } cases[] = {
        {1.0f, "1"},      {0.5f, "0.5"},       {1.0f / 3.0f, "0.333333"},   {1e6f, "1e+06"}, {2.5f, "2.5"},
        {1e-5f, "1e-05"}, {0.0001f, "0.0001"}, {123456.0f, "123456"},       {0.1f, "0.1"},   {16.0f, "16"},
        {0.0f, "0"},      {-2.0f, "-2"},       {1234567.0f, "1.23457e+06"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encoder::FormatScaleFactor(c.factor).toStdString(), c.text) << "factor " << c.factor;
}

TEST(EncoderNumbers, MakeSizeEvenMovesOddValuesUp)
{
    const struct {
        int width, height, evenWidth, evenHeight;
    } cases[] = {
        {801, 601, 802, 602}, {800, 600, 800, 600}, {-3, -3, -2, -2}, {801, 600, 802, 600},
        {800, 601, 800, 602}, {0, 0, 0, 0},         {1, -1, 2, 0},
    };
    for (const auto& c : cases) {
        int width = c.width;
        int height = c.height;
        encoder::MakeSizeEven(width, height);
        EXPECT_EQ(width, c.evenWidth) << c.width << "x" << c.height;
        EXPECT_EQ(height, c.evenHeight) << c.width << "x" << c.height;
    }
}

// ---------------------------------------------------------------------------
// Paths handed to the encoder.

struct PathCase {
    const char* input;
    const char* expected;
};

TEST(EncoderPaths, EscapePercentDoublesEveryPercent)
{
    const std::vector<PathCase> cases = {
        {"/data/work", "/data/work"}, {"/data/100%/work", "/data/100%%/work"}, {"%%", "%%%%"}, {"%d", "%%d"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encoder::EscapePercent(c.input).toStdString(), c.expected) << c.input;
}

TEST(EncoderPaths, OptionOrProtocolLookalikesGetDotSlash)
{
    const std::vector<PathCase> cases = {
        {"-out.gif", "./-out.gif"},
        {"-", "./-"},
        {"a:b.gif", "./a:b.gif"},
        {"dir:x/out.gif", "./dir:x/out.gif"},
        {"file:out.gif", "./file:out.gif"},
        {"./a:b", "./a:b"},
        {"./-out.gif", "./-out.gif"},
        {"/abs/a:b", "/abs/a:b"},
        {"/-abs/out.gif", "/-abs/out.gif"},
        {"sub/a:b.gif", "sub/a:b.gif"},
        {"sub/-a.gif", "sub/-a.gif"},
        {"out.gif", "out.gif"},
        {"/data/out/anim.gif", "/data/out/anim.gif"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encoder::AsEncoderPath(c.input).toStdString(), c.expected) << c.input;
}

// ---------------------------------------------------------------------------
// Time limit from PELLIX_ENCODER_TIMEOUT (whole seconds).

// As ffmpeg reads an image path: "%", digits, "d" is a number field; "%%" a
// literal "%"; any other "%" leaves the whole path as it stands.
TEST(EncoderPaths, NumberFieldAsFfmpegReadsIt)
{
    const struct {
        const char* path;
        bool field;
    } cases[] = {
        {"anim%d.png", true},
        {"frame%03d.jpg", true},
        {"/w%d/_tlp_palette_.png", true},
        {"/50%done/p.png", true},
        {"a%%d.png", false},
        {"100%.png", false},
        {"/w100%/p.png", false},
        {"a%d%z.png", false},
        {"%5%d.png", false},
        {"plain.png", false},
        {"%", false},
        {"a%12", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encoder::HoldsNumberField(c.path), c.field) << c.path;
}

TEST(EncoderPaths, NumberFieldInAStillOutputOrAGifsWorkingFolderIsRefused)
{
    const QString sequence = "ffmpeg would write an image sequence, one file per frame, not one animation";
    const QString palette = "ffmpeg would write the GIF's palette into another folder";
    const struct {
        const char* output;
        const char* work;
        const QString* problem;
    } cases[] = {
        {"/out/anim%d.png", "/work", &sequence},  {"/out/frame%03d.JPG", "/work", &sequence},
        {"/out/still%d.bmp", "/work", &sequence}, {"/out%d/still.tiff", "/work", &sequence},
        {"/out/anim%d.gif", "/work", nullptr},    {"/out/movie%d.mp4", "/w%d", nullptr},
        {"/out/anim%d.avif", "/work", nullptr},   {"/out/anim%%d.png", "/work", nullptr},
        {"/out/anim.gif", "/w%d", &palette},      {"/out/anim.gif", "/50%done", &palette},
        {"/out/anim.gif", "/w100%", nullptr},     {"/out/anim.png", "/work", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " in " + c.work);
        const encoder::OutputType type = encoder::OutputTypeForExtension(QFileInfo(c.output).suffix().toStdString());
        const QString problem = encoder::NumberFieldProblem(c.output, c.work, type);
        if (c.problem)
            EXPECT_TRUE(problem.contains(*c.problem)) << problem.toStdString();
        else
            EXPECT_EQ(problem.toStdString(), "");
    }
}

TEST(EncoderTimeout, ParsedFromWholeSeconds)
{
    const struct {
        const char* text; // nullptr: the variable is unset
        int ms;
        bool valid;
    } cases[] = {
        {nullptr, 30000, true},  {"0", -1, true},       {"5", 5000, true},    {"30", 30000, true},
        {"3600", 3600000, true}, {"abc", 30000, false}, {"-1", 30000, false}, {"5s", 30000, false},
        {"", 30000, false},      {"1.5", 30000, false}, {"-0", 30000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        bool valid = !c.valid;
        EXPECT_EQ(encoder::EncoderTimeoutMs(c.text, &valid), c.ms);
        EXPECT_EQ(valid, c.valid);
    }
}

TEST(EncoderTimeout, HugeValuesNeverWrapToAShortOrNegativeLimit)
{
    for (const char* text : {"2147484", "99999999999", "99999999999999999999999"}) {
        bool valid = true;
        const int ms = encoder::EncoderTimeoutMs(text, &valid);
        EXPECT_TRUE(ms == -1 || ms >= 30000) << text << " -> " << ms;
    }
}

// ---------------------------------------------------------------------------
// Why a run failed: one line, naming what was observed.

TEST(EncoderRunFailure, OneReasonPerFailureKind)
{
    encoder::RunOutcome ok;
    EXPECT_TRUE(encoder::RunFailureReason(ok).isEmpty());

    encoder::RunOutcome wroteOutput;
    wroteOutput.expectedOutput = "/data/out/anim.gif";
    wroteOutput.outputExists = true;
    wroteOutput.outputSize = 1234;
    EXPECT_TRUE(encoder::RunFailureReason(wroteOutput).isEmpty());

    struct FailureCase {
        const char* name;
        std::function<void(encoder::RunOutcome&)> set;
        QString mentions;
    };
    const std::vector<FailureCase> cases = {
        {"not started",
         [](auto& o) {
             o.started = false;
             o.startError = "No such file or directory";
         },
         "No such file or directory"},
        {"no progress",
         [](auto& o) {
             o.stoppedWithoutProgress = true;
             o.limitMs = 30000;
         },
         // Names the setting and how to raise it.
         "the encoder made no progress for 30 s (raise the limit with PELLIX_ENCODER_TIMEOUT=SECONDS, 0 for none)"},
        // Killed after the grace once stopped: the lack of progress is the reason.
        {"no progress then killed",
         [](auto& o) {
             o.stoppedWithoutProgress = true;
             o.limitMs = 5000;
             o.crashed = true;
         },
         "no progress for 5 s"},
        // Terminated on request (a signal to the tool): the request is the reason.
        {"stop requested",
         [](auto& o) {
             o.stopRequested = true;
             o.crashed = true;
         },
         "stopped on request"},
        {"signal", [](auto& o) { o.crashed = true; }, "signal"},
        {"exit code", [](auto& o) { o.exitCode = 3; }, "3"},
        {"exit code before missing output",
         [](auto& o) {
             o.exitCode = 1;
             o.expectedOutput = "/o/a.gif";
             o.outputExists = false;
         },
         "exit code"},
        {"no output file",
         [](auto& o) {
             o.expectedOutput = "/data/out/anim.gif";
             o.outputExists = false;
             o.outputSize = 0;
         },
         "/data/out/anim.gif"},
        {"empty output file",
         [](auto& o) {
             o.expectedOutput = "/data/out/anim.mp4";
             o.outputSize = 0;
         },
         "/data/out/anim.mp4"},
        {"output not finished",
         [](auto& o) { o.writeError = "Error writing trailer of out.avi: No space left on device"; },
         "No space left on device"},
        {"frame not decoded",
         [](auto& o) { o.decodeError = "Error while decoding stream #0:0: Invalid data found when processing input"; },
         "could not decode a frame: Error while decoding stream #0:0"},
        {"fewer frames written",
         [](auto& o) {
             o.framesReported = 11;
             o.framesHandedOver = 12;
         },
         "wrote 11 of 12 frames"},
        {"exit code before an undecoded frame",
         [](auto& o) {
             o.exitCode = 1;
             o.decodeError = "Error while";
         },
         "exit code 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        encoder::RunOutcome outcome;
        c.set(outcome);
        const QString reason = encoder::RunFailureReason(outcome);
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_FALSE(reason.contains('\n'));
        EXPECT_TRUE(reason.contains(c.mentions)) << reason.toStdString();
    }
}

TEST(EncoderRunFailure, ReasonsAreDistinct)
{
    std::vector<std::function<void(encoder::RunOutcome&)>> kinds = {
        [](auto& o) { o.started = false; },
        [](auto& o) {
            o.stoppedWithoutProgress = true;
            o.limitMs = 30000;
        },
        [](auto& o) { o.crashed = true; },
        [](auto& o) { o.exitCode = 1; },
        [](auto& o) {
            o.expectedOutput = "/o/a.gif";
            o.outputExists = false;
        },
        [](auto& o) {
            o.expectedOutput = "/o/a.gif";
            o.outputSize = 0;
        },
        [](auto& o) { o.writeError = "Error closing file a.gif: No space left on device"; },
        [](auto& o) { o.decodeError = "Error while decoding stream #0:0"; },
        [](auto& o) {
            o.framesReported = 1;
            o.framesHandedOver = 12;
        },
    };
    QStringList reasons;
    for (const auto& set : kinds) {
        encoder::RunOutcome outcome;
        set(outcome);
        reasons << encoder::RunFailureReason(outcome);
    }
    reasons.removeDuplicates();
    EXPECT_EQ(reasons.size(), static_cast<int>(kinds.size()));
}

} // namespace

TEST(EncoderRunFailure, OutputWriteErrorIsFoundInWhatTheEncoderPrinted)
{
    const struct {
        const char* printed;
        const char* error;
    } cases[] = {
        {"", ""},
        {"frame=   12 fps=0.0 q=-0.0 Lsize=  52kB time=00:00:00.75\n", ""},
        {"[avi @ 0x1] Too large number of skipped frames\n", ""},
        {"frame=    3\rError writing trailer of /o/a.avi: No space left on device\nError closing file /o/a.avi: "
         "No space left on device\n",
         "Error writing trailer of /o/a.avi: No space left on device"},
        {"Error closing file a.gif: Input/output error\r\n", "Error closing file a.gif: Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printed);
        EXPECT_EQ(encoder::OutputWriteError(c.printed).toStdString(), c.error);
    }
}

// ---------------------------------------------------------------------------
// Frames that went missing on the way: a frame not decoded, or too few written.

TEST(EncoderRunFailure, FramesGoMissingOnlyWhenNothingElseWentWrong)
{
    const struct {
        const char* name;
        std::function<void(encoder::RunOutcome&)> set;
        bool missing;
    } cases[] = {
        {"success", [](auto&) {}, false},
        {"decode error", [](auto& o) { o.decodeError = "Error while decoding stream #0:0"; }, true},
        // ffmpeg says so of some whole JPEG files too: the frames are looked at instead.
        {"frame seemingly read in part", [](auto& o) { o.partialFrame = "EOI missing, emulating"; }, false},
        {"fewer written than handed over",
         [](auto& o) {
             o.framesReported = 4;
             o.framesHandedOver = 12;
         },
         true},
        {"as many as handed over",
         [](auto& o) {
             o.framesReported = 12;
             o.framesHandedOver = 12;
         },
         false},
        {"more than handed over (frames repeated)",
         [](auto& o) {
             o.framesReported = 30;
             o.framesHandedOver = 12;
         },
         false},
        {"no count printed",
         [](auto& o) {
             o.framesReported = -1;
             o.framesHandedOver = 12;
         },
         false},
        {"exit code as well",
         [](auto& o) {
             o.exitCode = 1;
             o.decodeError = "Error while decoding";
         },
         false},
        {"stopped as well",
         [](auto& o) {
             o.stoppedWithoutProgress = true;
             o.framesReported = 0;
             o.framesHandedOver = 3;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        encoder::RunOutcome outcome;
        c.set(outcome);
        EXPECT_EQ(encoder::FramesWentMissing(outcome), c.missing);
    }
    encoder::RunOutcome seeminglyPartial;
    seeminglyPartial.partialFrame = "EOI missing, emulating";
    EXPECT_TRUE(encoder::RunFailureReason(seeminglyPartial).isEmpty());
}

// What ffmpeg 5.1 printed when it failed, and the line that tells why.
TEST(EncoderRunFailure, LastErrorLineSkipsReportsAndFollowUps)
{
    const struct {
        const char* name;
        const char* printed;
        const char* line;
    } cases[] = {
        {"GIF of frames in two sizes",
         "Error while filtering: Internal bug, should not have happened\n"
         "Failed to inject frame into filter network: Internal bug, should not have happened\n"
         "Error while processing the decoded data for stream #0:0\n",
         "Error while filtering: Internal bug, should not have happened"},
        {"output folder missing",
         "Input #0, image2, from '/w/_console_pltImgTemp_%1d.png':\n  Duration: 00:00:00.38, start: 0.000000\n"
         "  Stream #0:0: Video: png, rgb24(pc), 320x240\n/o/nodir/o.mp4: No such file or directory\n",
         "/o/nodir/o.mp4: No such file or directory"},
        {"container that cannot take the frame rate",
         "[mxf @ 0x1] Unsupported frame rate 16/1.\nCould not write header for output file #0 (incorrect codec "
         "parameters ?): Invalid argument\nError initializing output stream 0:0 -- x\nConversion failed!\n",
         "[mxf @ 0x1] Unsupported frame rate 16/1."},
        {"statistics after the error, carriage returns between them",
         "[image2 @ 0x1] Could not open file : /o/a.png\rframe=   12 fps=0.0 q=-0.0 size=N/A\r"
         "video:12kB audio:0kB\n",
         "[image2 @ 0x1] Could not open file : /o/a.png"},
        {"nothing but a report", "  Stream #0:0: Video: png\nframe=   12 fps=0.0\r", ""},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encoder::LastErrorLine(c.printed).toStdString(), c.line);
    }

    encoder::RunOutcome failed;
    failed.exitCode = 1;
    EXPECT_EQ(encoder::RunFailureReason(failed).toStdString(), "the encoder ended with exit code 1");
    failed.lastError = "Error while filtering: Internal bug, should not have happened";
    EXPECT_EQ(encoder::RunFailureReason(failed).toStdString(),
              "the encoder ended with exit code 1: Error while filtering: Internal bug, should not have happened");
}

// What ffmpeg 5.1 printed on standard error in real failed runs (captured
// into tests/movie/ffmpeg-messages), and the line the failure reason takes.
TEST(EncoderRunFailure, LastErrorLineOfCapturedRuns)
{
    const struct {
        const char* capture;
        const char* line;
    } cases[] = {
        // 40 noisy frames to MP4 on a 200 KiB tmpfs; libx264's statistics come after the error.
        {"full_disk_mp4.txt", "Error closing file full/o.mp4: No space left on device"},
        // Text files named .png, to MP4 and the GIF palette run.
        {"text_named_png_mp4.txt", "Error while decoding stream #0:0: Invalid data found when processing input"},
        {"text_named_png_gif_palette.txt",
         "Error while decoding stream #0:0: Invalid data found when processing input"},
        // JPEG data named .gif, read as GIF frames by the palette run.
        {"jpeg_named_gif_gif_palette.txt", "[buffer @ 0x558b52278cc0] Error setting option video_size to value 0x0."},
        {"odd_width_mp4.txt", "[libx264 @ 0x558126140d40] width not divisible by 2 (321x241)"},
        {"unknown_container.txt", "[NULL @ 0x558d74fbc540] Unable to find a suitable output format for 'o.xyz'"},
        {"output_exists_mp4.txt", "File 'o.mp4' already exists. Overwrite? [y/N] Not overwriting - exiting"},
        {"two_sizes_gif.txt", "Error while filtering: Internal bug, should not have happened"},
        // Photos turned by their orientation tag: the scaler's warnings are no errors.
        {"rotated_photos_gif.txt", "Error while filtering: Internal bug, should not have happened"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capture);
        QFile file(QString(PELLIX_TEST_SOURCE_DIR) + "/tests/movie/ffmpeg-messages/" + c.capture);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(encoder::LastErrorLine(file.readAll()).toStdString(), c.line);
    }
}

// Each kind of line, from those captures and from other encoders.
TEST(EncoderRunFailure, KindOfMessage)
{
    using encoder::MessageKind;
    const struct {
        const char* line;
        MessageKind kind;
    } cases[] = {
        {"[libx264 @ 0x56381bdd3980] kb/s:619.09", MessageKind::Report},
        {"[libx264 @ 0x56381bdd3980] frame I:1     Avg QP:17.16  size: 13742", MessageKind::Report},
        {"[libx264 @ 0x56381bdd3980] mb P  I16..4:  0.0%  0.2%  0.0%  P16..4:  2.9%", MessageKind::Report},
        {"frame=   40 fps=4.8 q=-1.0 Lsize=       0kB time=00:00:02.31", MessageKind::Report},
        {"video:4296kB audio:0kB subtitle:0kB other streams:0kB global headers:0kB", MessageKind::Report},
        {"    Last message repeated 37 times", MessageKind::Report},
        {"[image2 @ 0x1] The specified filename 'pal.png' does not contain an image sequence pattern or a pattern "
         "is invalid.",
         MessageKind::Report},
        {"Conversion failed!", MessageKind::FollowUp},
        {"Error marking filters as finished", MessageKind::FollowUp},
        {"Cannot determine format of input stream 0:0 after EOF", MessageKind::FollowUp},
        {"[graph 0 input from stream 0:0 @ 0x1] Error applying options to the filter.", MessageKind::FollowUp},
        {"o.xyz: Invalid argument", MessageKind::FollowUp},
        {"av_interleaved_write_frame(): No space left on device", MessageKind::Error},
        {"Error writing trailer of full/o.mp4: No space left on device", MessageKind::Error},
        {"/o/o.mp4: Permission denied", MessageKind::Error},
        {"[png @ 0x1] Invalid PNG signature 0x68656C6C6F207468.", MessageKind::Error},
        {"[gif @ 0x1] cannot decode frame without keyframe", MessageKind::Error},
        {"[swscaler @ 0x1] [swscaler @ 0x2] deprecated pixel format used, make sure you did set range correctly",
         MessageKind::Other},
        {"[libx264 @ 0x1] -qscale is ignored, -crf is recommended.", MessageKind::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(encoder::KindOfMessage(c.line), c.kind);
    }
}

TEST(EncoderRunFailure, DecodeErrorIsTheFirstSuchLine)
{
    const struct {
        const char* printed;
        const char* line;
    } cases[] = {
        {"", ""},
        {"frame=   12 fps=0.0 q=-0.0 Lsize=  52kB\n", ""},
        {"[png @ 0x1] chunk too big\nError while decoding stream #0:0: Invalid data found when processing input\n"
         "frame=   12\rError while decoding stream #0:0: second\n",
         "Error while decoding stream #0:0: Invalid data found when processing input"},
        {"Error while decoding stream #0:0: Invalid data\r", "Error while decoding stream #0:0: Invalid data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printed);
        EXPECT_EQ(encoder::DecodeErrorLine(c.printed).toStdString(), c.line);
    }
}

// What ffmpeg 5.1 printed for JPEG frames cut short or damaged, which it
// draws from what there is, and for sound ones.
TEST(EncoderRunFailure, PartialFrameIsTheFirstLineSayingSo)
{
    const struct {
        const char* name;
        const char* printed;
        const char* line;
    } cases[] = {
        {"cut short, GIF list", "[mjpeg @ 0x1] overread 8\n[mjpeg @ 0x1] EOI missing, emulating\n",
         "EOI missing, emulating"},
        {"damaged, after a statistics line",
         "frame=    1 fps=0.0 q=0.0 size=       0kB time=00:00:00.00 bitrate=N/A speed=N/A    "
         "[mjpeg @ 0x1] error count: 65\n[mjpeg @ 0x1] error y=4 x=16\n",
         "error count: 65"},
        {"the earlier of both", "[mjpeg @ 0x1] error count: 3\r[mjpeg @ 0x2] EOI missing, emulating\n",
         "error count: 3"},
        {"sound JPEG frames",
         "[swscaler @ 0x1] deprecated pixel format used, make sure you did set range correctly\n"
         "    Last message repeated 3 times\nframe=   12 fps=0.0 q=-0.0 Lsize=  52kB\n",
         ""},
        {"damaged GIF data", "[gif @ 0x1] LZW decode failed\nframe=   12 fps=0.0 q=-0.0 Lsize=  52kB\n",
         "LZW decode failed"},
        {"damaged TIFF data", "[tiff @ 0x1] Copy went out of bounds\n", "Copy went out of bounds"},
        {"damaged TIFF runs", "[tiff @ 0x1] Run went out of bounds\n", "Run went out of bounds"},
        {"a frame not decoded is another matter",
         "[png @ 0x1] chunk too big\nError while decoding stream #0:0: Invalid data found when processing input\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encoder::PartialFrameLine(c.printed).toStdString(), c.line);
    }
}

TEST(EncoderFrameCount, MovieCheckCountsPacketsWithFfprobe)
{
    EXPECT_EQ(Joined(encoder::PacketCountArgs("/o/a.mkv")),
              Joined({"-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                      "stream=nb_read_packets", "-of", "csv=p=0", "/o/a.mkv"}));

    const struct {
        const char* printed;
        int count;
    } counts[] = {
        {"12\n", 12},
        {"1", 1},
        {"0\n", 0},
        {"", -1},
        {"N/A\n", -1},
        {"-3\n", -1},
        {"12 frames", -1},
        // A stream with programs (ts, m2ts, mts) is listed once per section, a vob with an empty nested one.
        {"12,\n\n\n12,\n\n", 12},
        {"12,\n\n", 12},
        {"12\n13\n", -1},
        {",\n", -1},
        {"12,,\n", 12},
    };
    for (const auto& c : counts)
        EXPECT_EQ(encoder::PacketCount(c.printed), c.count) << c.printed;

    EXPECT_EQ(encoder::MovieFrameProblem(1, 12).toStdString(), "the movie holds 1 of 12 frames");
    EXPECT_EQ(encoder::MovieFrameProblem(11, 12).toStdString(), "the movie holds 11 of 12 frames");
    EXPECT_TRUE(encoder::MovieFrameProblem(12, 12).isEmpty());
    EXPECT_TRUE(encoder::MovieFrameProblem(24, 12).isEmpty());
}

// ffprobe's frame report of a series of 3 frames, as ffprobe 5.1 prints it,
// and the frame it tells a problem with.
TEST(EncoderFrameReport, FirstDamagedFrameIsSkippedMissingOrComplainedOf)
{
    EXPECT_EQ(Joined(encoder::FrameReportArgs("/w/_console_pltImgTemp_%1d.jpg")),
              Joined({"-v", "error", "-threads", "1", "-show_log", "24", "-show_entries",
                      "frame=best_effort_timestamp:log=message", "-of", "compact", "/w/_console_pltImgTemp_%1d.jpg"}));
    const char* const notDecoded = "the decoder could not decode it";
    const struct {
        const char* name;
        const char* report;
        int frames;
        int index; // -1: none
        const char* said;
    } cases[] = {
        {"every frame whole",
         "frame|best_effort_timestamp=0|\nframe|best_effort_timestamp=1|\nframe|best_effort_timestamp=2|\n", 3, -1, ""},
        {"every frame whole, no closing bar",
         "frame|best_effort_timestamp=0\nframe|best_effort_timestamp=1\nframe|best_effort_timestamp=2\n", 3, -1, ""},
        {"a JPEG drawn from part of its data",
         "frame|best_effort_timestamp=0|\nframe|best_effort_timestamp=1|log|message=[mjpeg @ 0x55d1] overread 8\n"
         "log|message=[mjpeg @ 0x55d1] EOI missing, emulating\n\nframe|best_effort_timestamp=2|\n",
         3, 1, "overread 8"},
        {"a further message on its own line", "frame|best_effort_timestamp=0|\nlog|message=[tiff @ 0x1] odd tag\n", 1,
         0, "odd tag"},
        {"a frame not decoded in the middle", "frame|best_effort_timestamp=0|\nframe|best_effort_timestamp=2|\n", 3, 1,
         notDecoded},
        {"the first frame not decoded", "frame|best_effort_timestamp=1|\nframe|best_effort_timestamp=2|\n", 3, 0,
         notDecoded},
        {"the last frame not decoded", "frame|best_effort_timestamp=0|\nframe|best_effort_timestamp=1|\n", 3, 2,
         notDecoded},
        {"no frame decoded", "", 3, 0, notDecoded},
        {"no frame handed over", "", 0, -1, ""},
        {"time stamps it cannot tell", "frame|best_effort_timestamp=N/A|\n", 3, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto damaged = encoder::FirstDamagedFrame(c.report, c.frames);
        ASSERT_EQ(damaged.has_value(), c.index >= 0);
        if (damaged) {
            EXPECT_EQ(damaged->index, c.index);
            EXPECT_EQ(damaged->said.toStdString(), c.said);
        }
    }
}

// ---------------------------------------------------------------------------
// The runs of each output type, planned as data.

TEST(EncoderPlan, RunsOfEveryOutputType)
{
    encoder::JobValues values;
    values.pattern = kPattern;
    values.paletteFile = kPalette;
    values.frameRate = 10;
    values.factor = 2.5f;
    values.width = 641;
    values.height = 481;
    values.framesHandedOver = 12;
    struct Run {
        QStringList args;
        QString output;
        bool reportsFrameCount; // the GIF lists quiet the encoder with "-v warning"
        encoder::FrameCounter counter;
    };
    const auto none = encoder::FrameCounter::None;
    const struct {
        const char* name;
        OutputType type;
        QString output;
        std::vector<Run> runs;
        int width, height;
        QStringList intermediate;
    } cases[] = {
        {"gif",
         OutputType::Gif,
         "/o/a.gif",
         {{encoder::GifPaletteArgs(kPattern, 2.5f, kPalette), kPalette, false, none},
          {encoder::GifPaletteUseArgs(kPattern, kPalette, 2.5f, "/o/a.gif"), "/o/a.gif", false,
           encoder::FrameCounter::GifBlocks}},
         641,
         481,
         {kPalette}},
        {"avi",
         OutputType::Avi,
         "/o/a.avi",
         {{encoder::AviArgs(kPattern, 10, "/o/a.avi"), "/o/a.avi", true, none}},
         641,
         481,
         {}},
        {"wmv",
         OutputType::Wmv,
         "/o/a.wmv",
         {{encoder::WmvArgs(kPattern, 10, "/o/a.wmv"), "/o/a.wmv", true, none}},
         641,
         481,
         {}},
        // Only the MP4 makes the size even, and the job keeps it so; it has a
        // size of its own, so it fits its frames into it even when the first
        // frame's size is unknown.
        {"mp4",
         OutputType::Mp4,
         "/o/a.mp4",
         {{QStringList{"-framerate", "10", "-reinit_filter", "0"}
               + encoder::Mp4Args(kPattern, 10, 642, 482, "/o/a.mp4", encoder::Fit{642, 482, false}).mid(2),
           "/o/a.mp4", true, none}},
         642,
         482,
         {}},
        // The generic list's container is unknown: its movie is counted afterwards.
        {"fallback",
         OutputType::Fallback,
         "/o/a.mkv",
         {{encoder::FallbackArgs(kPattern, 10, 2.5f, "/o/a.mkv"), "/o/a.mkv", true, encoder::FrameCounter::Ffprobe}},
         641,
         481,
         {}},
        {"webp",
         OutputType::WebP,
         "/o/a.webp",
         {{encoder::WebpArgs(kPattern, 10, 2.5f, "/o/a.webp"), "/o/a.webp", true, encoder::FrameCounter::WebpChunks}},
         641,
         481,
         {}},
        {"apng",
         OutputType::Apng,
         "/o/a.apng",
         {{encoder::ApngArgs(kPattern, 10, 2.5f, "/o/a.apng"), "/o/a.apng", true, encoder::FrameCounter::Ffprobe}},
         641,
         481,
         {}},
        // The encoder gets safe spellings; the run is checked on the file as given.
        {"output with a leading dash",
         OutputType::Avi,
         "-a.avi",
         {{encoder::AviArgs(kPattern, 10, "./-a.avi"), "-a.avi", true, none}},
         641,
         481,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        values.outputFile = c.output;
        const encoder::Plan plan = encoder::PlanRuns(c.type, values);
        ASSERT_EQ(plan.runs.size(), static_cast<int>(c.runs.size()));
        for (int i = 0; i < plan.runs.size(); ++i) {
            SCOPED_TRACE("run " + std::to_string(i + 1));
            EXPECT_EQ(Joined(plan.runs[i].args), Joined(c.runs[size_t(i)].args));
            EXPECT_EQ(plan.runs[i].output.toStdString(), c.runs[size_t(i)].output.toStdString());
            EXPECT_EQ(plan.runs[i].reportsFrameCount, c.runs[size_t(i)].reportsFrameCount);
            EXPECT_EQ(plan.runs[i].counter, c.runs[size_t(i)].counter);
        }
        EXPECT_EQ(plan.width, c.width);
        EXPECT_EQ(plan.height, c.height);
        EXPECT_EQ(Joined(plan.intermediateFiles), Joined(c.intermediate));
        // Only a GIF without a fit cannot change its frame size; a failed one looks for the frame that does.
        EXPECT_EQ(plan.framesOfOneSize, c.type == OutputType::Gif);
        // The types whose filters keep frames (the palette, the frame rate) cannot take a change of orientation tag.
        EXPECT_EQ(plan.framesOfOneTurn, plan.runs.last().args.join(' ').contains("fps="));
        // The finished movie replaces a file at the output path exactly where the encoder would: its lists carry "-y".
        EXPECT_EQ(plan.replacesOutput, plan.runs.last().args.contains("-y"));
        EXPECT_EQ(plan.replacesOutput, encoder::ReplacesExistingOutput(c.type));
    }
}

// GIF frames get the image-series reader right before the pattern's "-i" of
// every run (not before the palette's); the lists stay as they are otherwise.
TEST(EncoderPlan, GifFramesGetTheirInputOptionsInEveryRun)
{
    encoder::JobValues values;
    values.pattern = "/w/_console_pltImgTemp_%2d.gif";
    values.paletteFile = kPalette;
    values.outputFile = "/o/a.gif";
    values.frameExtension = "gif";
    const QList<encoder::PlannedRun> gif = encoder::PlanRuns(OutputType::Gif, values).runs;
    ASSERT_EQ(gif.size(), 2);
    EXPECT_EQ(Joined(gif[0].args),
              Joined({"-v", "warning", "-f", "image2", "-c:v", "gif", "-i", values.pattern, "-vf",
                      "settb=AVTB,setpts=1*PTS,fps=25/1,scale=-1:-1:flags=lanczos,palettegen", "-y", kPalette}));
    EXPECT_EQ(Joined(gif[1].args),
              Joined({"-v", "warning", "-f", "image2", "-c:v", "gif", "-i", values.pattern, "-i", kPalette, "-lavfi",
                      "settb=AVTB,setpts=1*PTS,fps=25/1,scale=-1:-1:flags=lanczos [x]; [x][1:v] paletteuse", "-y",
                      "/o/a.gif"}));
    values.outputFile = "/o/a.avi";
    EXPECT_EQ(Joined(encoder::PlanRuns(OutputType::Avi, values).runs[0].args),
              Joined({"-framerate", "16", "-f", "image2", "-c:v", "gif", "-i", values.pattern, "-q:v", "2", "-c:v",
                      "msmpeg4v3", "-pix_fmt", "yuv420p", "/o/a.avi"}));

    values.frameExtension = "png";
    values.pattern = kPattern;
    EXPECT_EQ(Joined(encoder::PlanRuns(OutputType::Avi, values).runs[0].args),
              Joined(encoder::AviArgs(kPattern, 16, "/o/a.avi")));
}

// With the first frame's size known, every run of every type fits its frames
// on a filter graph that ffmpeg keeps: "-reinit_filter 0" right before the
// pattern's "-i" (after the GIF frames' own options), and a GIF takes frames
// of any size.
TEST(EncoderPlan, FramesOfAKnownFirstSizeAreFittedOnAKeptFilterGraph)
{
    encoder::JobValues values;
    values.pattern = "/w/_console_pltImgTemp_%2d.gif";
    values.paletteFile = kPalette;
    values.frameExtension = "gif";
    values.firstFrameShown = QSize(240, 320);
    values.firstFrameHasAlpha = true;
    const encoder::Fit fit{240, 320, true};
    const QStringList before = {"-reinit_filter", "0", "-f", "image2", "-c:v", "gif"};
    for (const OutputType type : {OutputType::Gif, OutputType::Avi, OutputType::Wmv, OutputType::WebP, OutputType::Apng,
                                  OutputType::Fallback}) {
        values.outputFile = "/o/a";
        const encoder::Plan plan = encoder::PlanRuns(type, values);
        ASSERT_TRUE(plan.fit.has_value());
        EXPECT_EQ(plan.fit->width, 240);
        EXPECT_EQ(plan.fit->height, 320);
        EXPECT_FALSE(plan.framesOfOneSize);
        for (const encoder::PlannedRun& run : plan.runs) {
            const int input = run.args.indexOf(values.pattern) - 1;
            ASSERT_GE(input, before.size());
            EXPECT_EQ(Joined(run.args.mid(input - before.size(), before.size() + 1)),
                      Joined(before + QStringList{"-i"}));
            EXPECT_EQ(run.args.count("-reinit_filter"), 1);
            EXPECT_EQ(std::count_if(run.args.cbegin(), run.args.cend(),
                                    [&](const QString& arg) { return arg.contains(encoder::FitFilter(fit)); }),
                      1);
        }
        // Only a WebP's frames are marked not to blend afterwards.
        EXPECT_EQ(plan.runs.last().unblendWebpFrames, type == OutputType::WebP);
    }
    // An MP4 fits into its own size.
    values.width = 1280;
    values.height = 720;
    values.outputFile = "/o/a.mp4";
    const encoder::Plan mp4 = encoder::PlanRuns(OutputType::Mp4, values);
    ASSERT_TRUE(mp4.fit.has_value());
    EXPECT_EQ(mp4.fit->width, 1280);
    EXPECT_EQ(mp4.fit->height, 720);
}

// Runs that print their frame count are counted afterwards only when they did not.
TEST(EncoderPlan, CounterAfterTheRun)
{
    const auto counter = [](bool reports, encoder::FrameCounter planned, int reported) {
        encoder::PlannedRun run;
        run.reportsFrameCount = reports;
        run.counter = planned;
        return encoder::CounterAfterTheRun(run, reported);
    };
    using encoder::FrameCounter;
    EXPECT_EQ(counter(true, FrameCounter::None, 12), FrameCounter::None);
    EXPECT_EQ(counter(true, FrameCounter::None, 0), FrameCounter::None);
    EXPECT_EQ(counter(true, FrameCounter::None, -1), FrameCounter::Ffprobe);
    EXPECT_EQ(counter(false, FrameCounter::None, -1), FrameCounter::None); // the GIF palette
    EXPECT_EQ(counter(false, FrameCounter::GifBlocks, -1), FrameCounter::GifBlocks);
    EXPECT_EQ(counter(true, FrameCounter::WebpChunks, -1), FrameCounter::WebpChunks);
    EXPECT_EQ(counter(true, FrameCounter::Ffprobe, 12), FrameCounter::Ffprobe);
}

TEST(EncoderPlan, PalettePathKeepsItsPercentAndGetsDotSlashBeforeADash)
{
    encoder::JobValues values;
    values.pattern = "./-w%%/_console_pltImgTemp_%1d.png";
    values.paletteFile = "-w%/_tlp_palette_.png";
    values.outputFile = "out.gif";
    const QList<encoder::PlannedRun> runs = encoder::PlanRuns(OutputType::Gif, values).runs;
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].args.last().toStdString(), "./-w%/_tlp_palette_.png");
    EXPECT_EQ(runs[1].args[5].toStdString(), "./-w%/_tlp_palette_.png");
    EXPECT_EQ(runs[0].output.toStdString(), "-w%/_tlp_palette_.png");
}
