/*
 * Checks the text and data from which ffmpeg runs are built, comparing them with literal
 * expectations instead of encoding anything. The tests follow the path of a job from the bottom
 * up: first the argument lists, the fit of frames into one size and the checks on numbers and
 * paths, then PlanRuns, which joins these into runs with their outputs and frame counters. Nearly
 * all of them are tables whose rows run under a trace, so a failure names its row. The plan tests
 * reuse the list builders for their expected values, so they rely on the literal lists in the
 * earlier tests being right. The fixtures hold no shared changing state, and the tests can run in
 * any order.
 */
#include "movie/EncoderCommand.h"
#include "movie/EncoderPaths.h"

#include "util/plGlobals.h"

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

// The field "%3d" stands where ffmpeg puts the frame number. The list builders must pass the
// pattern on untouched, so the expected lists repeat this same constant.
const QString kPattern = "/data/work/_console_pltImgTemp_%3d.png";
const QString kPalette = "/data/work/_tlp_palette_.png";
const QString kOutput = "/data/out/anim.gif";

// One line of text makes a failed comparison readable as a whole, but the join loses where an
// argument ends: {"a | b"} and {"a", "b"} both give "a | b".
std::string Joined(const QStringList& list) { return list.join(" | ").toStdString(); }

// The list is composed by a function and not stored ready-made, so the builder runs inside the
// row's trace. A function that captures by reference has to run while the captured locals live;
// ExpectLists calls them before it returns.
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
        // The size is compared besides the joined text because two lists split differently can
        // join to the same string. Both checks are EXPECT, so a wrong size still prints the two
        // lists.
        EXPECT_EQ(actual.size(), c.expected.size());
        EXPECT_EQ(Joined(actual), Joined(c.expected));
    }
}

// ---------------------------------------------------------------------------
// Argument lists, argument by argument: 16 frames per second, factor 1, 800 x 600.

TEST(EncoderArgs, ListsOfEveryOutputType)
{
    // The order matters to ffmpeg: options before an "-i" belong to that input, those after the
    // last one to the output. The GIF builders take no frame rate and write 25 divided by the
    // factor. In the palette-use run the pattern is input 0 and the palette input 1, which is why
    // the filter names it [1:v]; swapping the two inputs would break it.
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
    // The third value asks for transparent padding. It is false here, so the padding below is
    // plain "black"; the transparent form is checked after the lists.
    const encoder::Fit fit{320, 240, false};
    // The scale keeps the frame's proportions and the pad centres it. A 640x640 frame becomes
    // 240x240 and gets (320-240)/2 = 40 pixels on the left and right. With "eval=frame" the pad is
    // worked out anew for a frame of another size, and "setsar=1" gives the result square pixels.
    const QString fitted =
        "scale=320:240:force_original_aspect_ratio=decrease,pad=320:240:(ow-iw)/2:(oh-ih)/2:color=black:eval=frame,"
        "setsar=1";
    // The format filter comes after the fit and before the time filters, and only the fallback and
    // APNG rows use it.
    const QString inColour = fitted + "," + encoder::NoGreyOrPaletteFilter();
    // These lambdas capture the fit by reference, which holds because the rows are run before this
    // call returns.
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
    // With transparent padding the colour carries an alpha of 0, "black@0"; the rest of the filter
    // has the same form as above.
    EXPECT_EQ(encoder::FitFilter({640, 360, true}).toStdString(),
              "scale=640:360:force_original_aspect_ratio=decrease,pad=640:360:(ow-iw)/2:(oh-ih)/2:color=black@0:"
              "eval=frame,setsar=1");
    // The rows above build their expectation from this same function, so they would follow a
    // change in it unnoticed. This literal text pins the format list itself.
    EXPECT_EQ(encoder::NoGreyOrPaletteFilter().toStdString(),
              "noformat=pix_fmts=gray|gray9be|gray9le|gray10be|gray10le|gray12be|gray12le|gray14be|gray14le|gray16be|"
              "gray16le|grayf32be|grayf32le|ya8|ya16be|ya16le|pal8|monob|monow");
}

// The frame the frames are fitted into: an MP4's own size (a side of 0 the
// first frame's), every other type's the first frame's as shown.
TEST(EncoderFit, OutputSizeWhereSetOtherwiseTheFirstFrames)
{
    // For an MP4 the two sides are decided separately: 0 x 600 with a first frame of 1280x720
    // gives 1280x600. A first frame is needed just where a side has to come from it, so 800 x 600
    // works without one, while 0 x 0 does not.
    const struct {
        const char* name;
        OutputType type;
        int width, height;
        // A default QSize is -1 x -1, which is not the same as QSize(0, 0). Both appear in the
        // table, and both must count as unknown instead of giving a fit with no area.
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
        // This must be an ASSERT: if one side had a fit and the other none, the comparisons below
        // would read an empty optional. Rows without a fit are done once both are found empty.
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
    // "-f image2" names the reader and "-c:v gif" the decoder, so the two belong together in front
    // of the input. The extension is matched in full and without regard to case: "GIF" gets them,
    // "gifx" does not.
    EXPECT_EQ(Joined(encoder::FrameInputOptions("gif")), Joined({"-f", "image2", "-c:v", "gif"}));
    EXPECT_EQ(Joined(encoder::FrameInputOptions("GIF")), Joined({"-f", "image2", "-c:v", "gif"}));
    for (const char* other : {"png", "jpg", "jpeg", "JPG", "tiff", "bmp", "gifx"})
        EXPECT_TRUE(encoder::FrameInputOptions(other).isEmpty()) << other;
}

TEST(EncoderArgs, FactorAndFrameRateAreWrittenAsGiven)
{
    // The factor appears twice so that it cancels out in the number of frames: at 2.5 the
    // timestamps are stretched 2.5 times and the rate falls to 25/2.5 = 10 per second, one output
    // frame per input frame. The builders do no range check, so a rate of -5 or 0 is written as it
    // comes; limits have to be applied before they are called.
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
    // NaN makes every ordered comparison false, so a plain "factor < 0.5" would let it through.
    // The row below requires that it be refused like a factor that is too small.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The bound itself is allowed: 0.5 gives delays of 4 x 0.5 = 2 hundredths, which is 50 frames
    // per second, while 0.4 would need 1.6. The row for 0.499999 shows that the comparison is not
    // made on a rounded value and that the message still tells it apart from 0.5.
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
    // The last extension decides, so "a.gif.mp4" is an MP4, and it has to match in full, so "gi"
    // and "gifx" fall through. A plain PNG takes the fallback although an APNG has a type of its
    // own.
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
        // Two functions are tested together here: one cuts the extension from the name, the other
        // maps it to a type. The rows with a dot in a folder name depend on both.
        EXPECT_EQ(encoder::OutputTypeForExtension(pxGlobals::GetFileExtn(std::string(c.output))), c.type);
    }
}

// ---------------------------------------------------------------------------
// Numbers.

TEST(EncoderNumbers, FactorInGeneralStyleWithSixDigits)
{
    // Six significant digits hide the error of a float, so 0.1f is written "0.1" and not
    // 0.100000001. The general style turns to an exponent from 1e6 up and below 1e-4: 123456 stays
    // plain, 1234567 is rounded to 1.23457e+06, and 0.0001 is the last small value written out.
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
    // Up means towards larger numbers for negative values too: -3 becomes -2 and -1 becomes 0. In
    // C++ -3 % 2 is -1, so a test for a remainder of exactly 1 would miss these rows. Even sides
    // matter because yuv420p, which the MP4 list asks for, stores colour at half the width and
    // height.
    const struct {
        int width, height, evenWidth, evenHeight;
    } cases[] = {
        {801, 601, 802, 602}, {800, 600, 800, 600}, {-3, -3, -2, -2}, {801, 600, 802, 600},
        {800, 601, 800, 602}, {0, 0, 0, 0},         {1, -1, 2, 0},
    };
    for (const auto& c : cases) {
        // The function changes its arguments in place, so it works on copies and the row keeps the
        // original size for the failure message.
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
    // A percent that is already doubled is doubled again, "%%" to "%%%%", so the escape must be
    // applied exactly once to a path. It turns "%d" in a folder name into the literal text "%%d",
    // which ffmpeg then does not take for a frame number.
    const std::vector<PathCase> cases = {
        {"/data/work", "/data/work"}, {"/data/100%/work", "/data/100%%/work"}, {"%%", "%%%%"}, {"%d", "%%d"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encoder::EscapePercent(c.input).toStdString(), c.expected) << c.input;
}

TEST(EncoderPaths, OptionOrProtocolLookalikesGetDotSlash)
{
    // A prefix is needed in two cases: a leading dash, which ffmpeg would take for an option, and
    // a colon before the first slash, which it would take for a protocol. In "sub/a:b.gif" the
    // slash comes first, so the name stays. A path that already starts with "./" is left alone, so
    // applying this twice gives the same result as once.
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
    // The digits may be missing, so "/50%done" holds a field: its "%d" is a percent followed
    // directly by a "d". A bad percent also cancels a good field elsewhere, as in "a%d%z.png", and
    // in "%5%d.png" the first percent fails because its digits are followed by another percent.
    // The whole path is searched, folders included.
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
    // The problem is a pointer to one of the two phrases above, and nullptr means that the paths
    // are accepted. Which path counts depends on the output: for a still image it is the output
    // path with its folders, for a GIF the working folder that receives the palette. An MP4 has no
    // palette, so "/w%d" does it no harm, and "/w100%" has no "d" after its percent.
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
        // The type alone does not mark a still image: a PNG gets the fallback type, as an MKV
        // does. The output path is therefore handed over beside the type.
        const encoder::OutputType type = encoder::OutputTypeForExtension(QFileInfo(c.output).suffix().toStdString());
        const QString problem = encoder::NumberFieldProblem(c.output, c.work, type);
        // A refusal is checked for the phrase it must contain, so the wording around it is free to
        // change.
        if (c.problem)
            EXPECT_TRUE(problem.contains(*c.problem)) << problem.toStdString();
        else
            EXPECT_EQ(problem.toStdString(), "");
    }
}

TEST(EncoderTimeout, ParsedFromWholeSeconds)
{
    // An unset variable is valid and gives the default of 30 seconds, while a text that is not a
    // whole number gives the same limit but is marked invalid. "0" becomes -1, which Qt's waiting
    // calls take as no limit. "-0" is refused even though its value is zero, so a sign is not
    // accepted.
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
        // It starts as the opposite of the expected value, so a function that forgot to write the
        // flag would fail the check instead of passing by chance.
        bool valid = !c.valid;
        EXPECT_EQ(encoder::EncoderTimeoutMs(c.text, &valid), c.ms);
        EXPECT_EQ(valid, c.valid);
    }
}

TEST(EncoderTimeout, HugeValuesNeverWrapToAShortOrNegativeLimit)
{
    // 2147484 seconds is the first value whose milliseconds, 2147484000, exceed the largest 32-bit
    // int, 2147483647; wrapped, it would be -2147483296. The second text is too large for an int
    // before it is multiplied, and the third is beyond 64 bits. Either no limit or one of at least
    // the default is accepted, and the flag is left unchecked.
    for (const char* text : {"2147484", "99999999999", "99999999999999999999999"}) {
        bool valid = true;
        const int ms = encoder::EncoderTimeoutMs(text, &valid);
        EXPECT_TRUE(ms == -1 || ms >= 30000) << text << " -> " << ms;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// The runs of each output type, planned as data.

TEST(EncoderPlan, RunsOfEveryOutputType)
{
    // The odd size 641 x 481 shows which type changes it, and the factor 2.5 shows which lists use
    // it. The first frame's size is left unset, so the types that depend on it are planned without
    // a fit.
    encoder::JobValues values;
    values.pattern = kPattern;
    values.paletteFile = kPalette;
    values.frameRate = 10;
    values.factor = 2.5f;
    values.width = 641;
    values.height = 481;
    values.framesHandedOver = 12;
    // What one planned run should hold. The output is the file to check after the run, which for
    // the first GIF run is the palette and not the movie.
    struct Run {
        QStringList args;
        QString output;
        bool reportsFrameCount; // the GIF lists quiet the encoder with "-v warning"
        encoder::FrameCounter counter;
    };
    const auto none = encoder::FrameCounter::None;
    // The MP4 row takes the builder's list without its first two arguments and writes "-framerate
    // 10" itself, so that "-reinit_filter 0" stands between the rate and the "-i". The fit in that
    // row is already the even size, 642 x 482.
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
        // The same values serve all rows, and just the output changes. The rows after the MP4
        // expect 641 x 481 again, so the even size must go into the plan and not back into the
        // values.
        values.outputFile = c.output;
        const encoder::Plan plan = encoder::PlanRuns(c.type, values);
        // The run count is asserted first because the loop indexes the expected runs by the
        // planned ones.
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
        // The same answer must be available from the type alone, without planning the job. Of the
        // lists used here the GIF's are the ones that carry "-y".
        EXPECT_EQ(plan.replacesOutput, encoder::ReplacesExistingOutput(c.type));
    }
}

// GIF frames get the image-series reader right before the pattern's "-i" of
// every run (not before the palette's); the lists stay as they are otherwise.
TEST(EncoderPlan, GifFramesGetTheirInputOptionsInEveryRun)
{
    // The reader options are asked for by frameExtension. The rate and the factor are left at
    // their defaults, which the expected lists below show to be 16 and 1.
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
    // ffmpeg applies input options to the next "-i" alone. With them in front of the palette's
    // "-i", the PNG palette would be handed to the GIF decoder.
    EXPECT_EQ(Joined(gif[1].args),
              Joined({"-v", "warning", "-f", "image2", "-c:v", "gif", "-i", values.pattern, "-i", kPalette, "-lavfi",
                      "settb=AVTB,setpts=1*PTS,fps=25/1,scale=-1:-1:flags=lanczos [x]; [x][1:v] paletteuse", "-y",
                      "/o/a.gif"}));
    values.outputFile = "/o/a.avi";
    // The list holds "-c:v" twice without a clash: before the "-i" it picks the decoder of the
    // frames, after it the encoder of the movie.
    EXPECT_EQ(Joined(encoder::PlanRuns(OutputType::Avi, values).runs[0].args),
              Joined({"-framerate", "16", "-f", "image2", "-c:v", "gif", "-i", values.pattern, "-q:v", "2", "-c:v",
                      "msmpeg4v3", "-pix_fmt", "yuv420p", "/o/a.avi"}));

    // Going back to PNG frames with the same values must bring back the builder's own list, with
    // nothing inserted.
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
        // The name has no extension on purpose: the plan follows the type that is passed in.
        values.outputFile = "/o/a";
        const encoder::Plan plan = encoder::PlanRuns(type, values);
        ASSERT_TRUE(plan.fit.has_value());
        EXPECT_EQ(plan.fit->width, 240);
        EXPECT_EQ(plan.fit->height, 320);
        EXPECT_FALSE(plan.framesOfOneSize);
        for (const encoder::PlannedRun& run : plan.runs) {
            // The argument before the pattern is its "-i", and the six expected options end right
            // before that. In the AVI list the pattern is at index 9, so the "-i" is at 8 and the
            // slice starts at 8 - 6 = 2, after "-framerate 16". The ASSERT also catches a pattern
            // that is not found, where indexOf gives -1 and the result is -2.
            const int input = run.args.indexOf(values.pattern) - 1;
            ASSERT_GE(input, before.size());
            EXPECT_EQ(Joined(run.args.mid(input - before.size(), before.size() + 1)),
                      Joined(before + QStringList{"-i"}));
            // The option must occur once even in the palette-use run, which has two inputs, so the
            // palette's input goes without it.
            EXPECT_EQ(run.args.count("-reinit_filter"), 1);
            // The fit is one part of a longer filter argument in most lists, so it is searched for
            // inside the arguments. Exactly one may contain it; a second would fit the frames
            // twice.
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
    // The first frame's 240 x 320 is still set in the values, so this shows that an MP4's own size
    // wins over it.
    const encoder::Plan mp4 = encoder::PlanRuns(OutputType::Mp4, values);
    ASSERT_TRUE(mp4.fit.has_value());
    EXPECT_EQ(mp4.fit->width, 1280);
    EXPECT_EQ(mp4.fit->height, 720);
}

// Runs that print their frame count are counted afterwards only when they did not.
TEST(EncoderPlan, CounterAfterTheRun)
{
    // Builds a run with just the two fields that the choice depends on. A reported count of -1
    // means that the encoder printed none, whereas 0 is a count like any other and needs no second
    // look.
    const auto counter = [](bool reports, encoder::FrameCounter planned, int reported) {
        encoder::PlannedRun run;
        run.reportsFrameCount = reports;
        run.counter = planned;
        return encoder::CounterAfterTheRun(run, reported);
    };
    using encoder::FrameCounter;
    EXPECT_EQ(counter(true, FrameCounter::None, 12), FrameCounter::None);
    EXPECT_EQ(counter(true, FrameCounter::None, 0), FrameCounter::None);
    // This is the one case where a counter is added: the run should have printed its count and did
    // not. A counter that was planned is kept whatever was reported, as the last row shows with 12
    // frames.
    EXPECT_EQ(counter(true, FrameCounter::None, -1), FrameCounter::Ffprobe);
    EXPECT_EQ(counter(false, FrameCounter::None, -1), FrameCounter::None); // the GIF palette
    EXPECT_EQ(counter(false, FrameCounter::GifBlocks, -1), FrameCounter::GifBlocks);
    EXPECT_EQ(counter(true, FrameCounter::WebpChunks, -1), FrameCounter::WebpChunks);
    EXPECT_EQ(counter(true, FrameCounter::Ffprobe, 12), FrameCounter::Ffprobe);
}

TEST(EncoderPlan, PalettePathKeepsItsPercentAndGetsDotSlashBeforeADash)
{
    // The pattern comes in ready for ffmpeg, with its percent doubled and "./" in front, while the
    // palette path comes in as the file is named. The plan has to give the palette its prefix
    // itself, without doubling the percent.
    encoder::JobValues values;
    values.pattern = "./-w%%/_console_pltImgTemp_%1d.png";
    values.paletteFile = "-w%/_tlp_palette_.png";
    values.outputFile = "out.gif";
    const QList<encoder::PlannedRun> runs = encoder::PlanRuns(OutputType::Gif, values).runs;
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].args.last().toStdString(), "./-w%/_tlp_palette_.png");
    // Index 5 is the palette in "-v warning -i pattern -i palette". It holds because no frame
    // extension is set; GIF frames would put four more arguments in front of the pattern's "-i".
    EXPECT_EQ(runs[1].args[5].toStdString(), "./-w%/_tlp_palette_.png");
    // The output keeps the spelling it was given, without "./", because it names the file for the
    // checks after the run and not for ffmpeg's command line.
    EXPECT_EQ(runs[0].output.toStdString(), "-w%/_tlp_palette_.png");
}
