/*
 * Turns an output type and a job's values into ffmpeg argument lists, without starting a program
 * or touching a file. PlanRuns settles the size first, then the fit derived from it, then one list
 * per run, and last puts the input options before the pattern's "-i". The problem checks are
 * separate from it and answer with an empty string when nothing stands in the way. Once a run is
 * over, CounterAfterTheRun decides from the planned run and the reported frame count how its movie
 * is counted.
 */
#include "movie/EncoderCommand.h"

#include "movie/EncoderPaths.h"

#include "util/ImageFormats.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <locale>
#include <sstream>

namespace encoder {

OutputType OutputTypeForExtension(const std::string& extension)
{
    const std::pair<const char*, OutputType> types[] = {{"gif", OutputType::Gif},   {"avi", OutputType::Avi},
                                                        {"mp4", OutputType::Mp4},   {"wmv", OutputType::Wmv},
                                                        {"webp", OutputType::WebP}, {"apng", OutputType::Apng}};
    for (const auto& [name, type] : types) {
        if (imageformats::SameExtension(extension.c_str(), name))
            return type;
    }
    return OutputType::Fallback;
}

bool ReplacesExistingOutput(OutputType type) { return type == OutputType::Gif; }

QString ExistingOutputText(const QString& output)
{
    return "the output " + output + " already exists: only a GIF replaces an existing file";
}

QString OutputAppearedText(const QString& output)
{
    return "the output " + output + " already exists: it appeared while this run was encoding, and it stays";
}

QString MoveFailedText(const QString& output, const QString& reason)
{
    return "the movie could not be moved to " + output + ": " + reason;
}

QString NoPlaceBesideText(const QString& output, const QString& reason)
{
    return "the movie cannot be written beside " + output + ": " + reason;
}

QString FormatScaleFactor(float factor)
{
    std::ostringstream text;
    // A global locale with a decimal comma would write "0,5", and a comma ends a filter in
    // ffmpeg's filter syntax.
    text.imbue(std::locale::classic());
    // The stream's default of six significant digits also hides float noise: 0.1f widened to
    // double still comes out as "0.1".
    text << static_cast<double>(factor);
    return QString::fromStdString(text.str());
}

void MakeSizeEven(int& width, int& height)
{
    // Unsigned arithmetic: INT_MAX, being odd, wraps to INT_MIN instead of overflowing.
    if (height % 2 != 0)
        height = static_cast<int>(static_cast<unsigned>(height) + 1u);
    // The test is against 0, not 1, because an odd negative number leaves -1. So 1279 becomes
    // 1280, 720 stays, and -1 becomes 0.
    if (width % 2 != 0)
        width = static_cast<int>(static_cast<unsigned>(width) + 1u);
}

QString TimeFactorProblem(float factor, OutputType type)
{
    // The limit itself passes: 0.5 gives 25 / 0.5 = 50 frames per second, while 0.4 would need
    // 62.5 and is refused. Other types pass with any factor.
    if (type != OutputType::Gif || factor >= kGifSmallestFactor)
        return QString();
    return "-SF " + FormatScaleFactor(factor) + " is below " + FormatScaleFactor(kGifSmallestFactor)
        + ": a GIF shows at most 50 frames per second";
}

bool WritesImageSequence(QStringView extension)
{
    // ffmpeg 5.1's image2 writer, by the extensions it names (avif has a writer of its own).
    static const char* const kStillFormats[] = {
        "bmp",    "dpx", "exr", "jls", "jpeg", "jpg",    "jxl", "ljpg", "pam",   "pbm", "pcx", "pfm", "pgm",
        "pgmyuv", "phm", "png", "ppm", "sgi",  "tga",    "tif", "tiff", "jp2",   "j2c", "j2k", "xwd", "sun",
        "ras",    "rs",  "im1", "im8", "im24", "sunras", "vbn", "xbm",  "xface", "pix", "y",   "qoi"};
    return std::any_of(std::begin(kStillFormats), std::end(kStillFormats),
                       [extension](const char* still) { return imageformats::SameExtension(extension, still); });
}

QString NumberFieldProblem(const QString& output, const QString& workFolder, OutputType type)
{
    // Only the file name decides the extension, but the number field is looked for in the whole
    // path, so a "%d" in a folder name counts too. "anim%03d.png" is refused; "anim%%d.png"
    // passes, its "%%" being a literal percent sign.
    const QStringView extension = imageformats::ExtensionOf(imageformats::FileNameOf(output));
    if (WritesImageSequence(extension) && HoldsNumberField(output))
        return "the output " + output
            + " holds a number field (%d): ffmpeg would write an image sequence, one file per frame, not one "
              "animation; name the output without one";
    if (type == OutputType::Gif && HoldsNumberField(workFolder))
        return "the working folder " + workFolder
            + " holds a number field (%d): ffmpeg would write the GIF's palette into another folder; use a working "
              "folder without one for a GIF";
    return QString();
}

QString TimingFilter(const QString& rate, float factor)
{
    // The same text serves as multiplier and divisor, so both filters work with the same rounded
    // factor. Rate 25 and factor 0.5 give "setpts=0.5*PTS,fps=25/0.5": frames 0.04 s apart move to
    // 0.02 s apart, which is one frame per tick at 50 frames per second, so none is dropped or
    // doubled.
    const QString f = FormatScaleFactor(factor);
    return "settb=AVTB,setpts=" + f + "*PTS,fps=" + rate + "/" + f;
}

std::optional<Fit> FitFor(OutputType type, int width, int height, QSize firstFrameShown, bool firstFrameHasAlpha)
{
    // Only an MP4 has a size of its own; a side of 0 keeps the frames' own.
    const bool ownSize = type == OutputType::Mp4;
    // Each side is chosen by itself: an MP4 asked for 1280x0 with a first frame of 640x480 gets
    // 1280x480. An MP4 with both sides given therefore has a fit even when the first frame's size
    // is unknown.
    const int fitWidth = ownSize && width > 0 ? width : firstFrameShown.width();
    const int fitHeight = ownSize && height > 0 ? height : firstFrameShown.height();
    // An invalid QSize has sides of -1, so an unknown first frame ends here unless the job's own
    // size replaced both sides.
    if (fitWidth <= 0 || fitHeight <= 0)
        return std::nullopt;
    return Fit{fitWidth, fitHeight, firstFrameHasAlpha};
}

QString FitFilter(const Fit& fit)
{
    const QString size = QString("%1:%2").arg(fit.width).arg(fit.height);
    // The pad offsets halve what is left over: a 640x640 frame in a 1280x720 fit is scaled to
    // 720x720 and placed at x = (1280-720)/2 = 280, y = 0. "black@0" is black with zero alpha.
    return "scale=" + size + ":force_original_aspect_ratio=decrease,pad=" + size
        + ":(ow-iw)/2:(oh-ih)/2:color=" + (fit.transparentPadding ? "black@0" : "black") + ":eval=frame,setsar=1";
}

QStringList KeepFilterGraphOptions() { return {"-reinit_filter", "0"}; }

QString NoGreyOrPaletteFilter()
{
    return "noformat=pix_fmts=gray|gray9be|gray9le|gray10be|gray10le|gray12be|gray12le|gray14be|gray14le|gray16be|"
           "gray16le|grayf32be|grayf32le|ya8|ya16be|ya16le|pal8|monob|monow";
}

namespace {

// The GIF lists pass no input rate, so the timing must start from ffmpeg's own 25 and not from the
// job's frame rate; a factor of 2 gives "fps=25/2".
QString GifTiming(float factor) { return TimingFilter(QString::number(kGifSeriesRate), factor); }

QString RateTiming(int frameRate, float factor) { return TimingFilter(QString::number(frameRate), factor); }

// The filters a fit puts before a list's own, with the comma that joins them.
QString FitFirst(const std::optional<Fit>& fit) { return fit ? FitFilter(*fit) + "," : QString(); }

// The same for an output whose encoder would take a grey or palette format.
QString FitInColourFirst(const std::optional<Fit>& fit)
{
    // The fit stands in front because noformat converts nothing itself: it only narrows the choice
    // of formats, and the scale before it can then deliver an allowed one.
    return fit ? FitFilter(*fit) + "," + NoGreyOrPaletteFilter() + "," : QString();
}

// A list without a filter of its own gets the fit right before its output.
QStringList WithFitBeforeOutput(QStringList args, const std::optional<Fit>& fit)
{
    // Relies on the output being the last argument. The second insert uses the grown size, so the
    // filter lands between "-vf" and the output; options placed after the output would not apply
    // to it.
    if (fit) {
        args.insert(args.size() - 1, "-vf");
        args.insert(args.size() - 1, FitFilter(*fit));
    }
    return args;
}

} // namespace

QStringList GifPaletteArgs(const QString& pattern, float factor, const QString& palette, const std::optional<Fit>& fit)
{
    // palettegen reads the whole series and gives out a single image at its end, which the second
    // GIF run takes as its input.
    return {"-v",    "warning", "-i",
            pattern, "-vf",     FitFirst(fit) + GifTiming(factor) + ",scale=-1:-1:flags=lanczos,palettegen",
            "-y",    palette};
}

QStringList GifPaletteUseArgs(const QString& pattern, const QString& palette, float factor, const QString& output,
                              const std::optional<Fit>& fit)
{
    // The order of the inputs matters: [1:v] names the second one, the palette, while the
    // unlabelled start of the graph takes the pattern's frames. Two inputs meeting in one filter
    // need "-lavfi", since "-vf" handles a single stream.
    return {"-v",     "warning",
            "-i",     pattern,
            "-i",     palette,
            "-lavfi", FitFirst(fit) + GifTiming(factor) + ",scale=-1:-1:flags=lanczos [x]; [x][1:v] paletteuse",
            "-y",     output};
}

QStringList AviArgs(const QString& pattern, int frameRate, const QString& output, const std::optional<Fit>& fit)
{
    // No time factor reaches this list or the WMV and MP4 ones: their movies play at the given
    // frame rate.
    return WithFitBeforeOutput({"-framerate", QString::number(frameRate), "-i", pattern, "-q:v", "2", "-c:v",
                                "msmpeg4v3", "-pix_fmt", "yuv420p", output},
                               fit);
}

QStringList WmvArgs(const QString& pattern, int frameRate, const QString& output, const std::optional<Fit>& fit)
{
    return WithFitBeforeOutput(
        {"-framerate", QString::number(frameRate), "-i", pattern, "-qscale", "1", "-vcodec", "msmpeg4v3", output}, fit);
}

QStringList Mp4Args(const QString& pattern, int frameRate, int evenWidth, int evenHeight, const QString& output,
                    const std::optional<Fit>& fit)
{
    // yuv420p stores colour at half the width and height, hence the even sizes. PlanRuns reaches
    // the plain scale only when a side is not positive and the first frame's size is unknown;
    // ffmpeg's scale reads a 0 as the input's own side.
    return {"-framerate", QString::number(frameRate),
            "-i",         pattern,
            "-c:v",       "libx264",
            "-vf",        fit ? FitFilter(*fit) : QString::asprintf("scale=%d:%d", evenWidth, evenHeight),
            "-pix_fmt",   "yuv420p",
            output};
}

QStringList FallbackArgs(const QString& pattern, int frameRate, float factor, const QString& output,
                         const std::optional<Fit>& fit)
{
    // "-r" stands before "-i" and so sets the rate at which the series is read. At rate 10 and
    // factor 2, 30 frames last 3 s when read, are stretched to 6 s and leave at 10/2 = 5 per
    // second: still 30 frames.
    return {"-r",        QString::number(frameRate),
            "-i",        pattern,
            "-qscale",   "1",
            "-filter:v", FitInColourFirst(fit) + RateTiming(frameRate, factor),
            output};
}

// Uses the plain fit, without the grey and palette exclusion, because libwebp accepts neither kind
// of format.
QStringList WebpArgs(const QString& pattern, int frameRate, float factor, const QString& output,
                     const std::optional<Fit>& fit)
{
    // libwebp encodes every frame whole: ffmpeg's default for .webp, libwebp_anim, leaves small changes
    // between frames out and came out both worse (SSIM 0.978 against 0.995) and slower on the same frames.
    return {"-r",
            QString::number(frameRate),
            "-i",
            pattern,
            "-c:v",
            "libwebp",
            "-lossless",
            "0",
            "-quality",
            "90",
            "-compression_level",
            "4",
            "-loop",
            "0",
            "-filter:v",
            FitFirst(fit) + RateTiming(frameRate, factor),
            output};
}

QStringList ApngArgs(const QString& pattern, int frameRate, float factor, const QString& output,
                     const std::optional<Fit>& fit)
{
    QStringList args = FallbackArgs(pattern, frameRate, factor, output, fit);
    // The generic list ends with the output too, so both inserts go right before it, name first
    // and value second.
    args.insert(args.size() - 1, "-plays");
    args.insert(args.size() - 1, "0");
    return args;
}

QStringList FrameInputOptions(const QString& frameExtension)
{
    if (imageformats::SameExtension(frameExtension, "gif"))
        return {"-f", "image2", "-c:v", "gif"};
    return {};
}

namespace {

// The input options go right before the "-i" that reads the pattern.
QStringList WithInputOptions(QStringList args, const QString& pattern, const QStringList& options)
{
    for (int i = 0; i + 1 < args.size(); ++i) {
        // Comparing the next argument as well keeps the options away from the palette's "-i" in
        // the second GIF run.
        if (args[i] == "-i" && args[i + 1] == pattern) {
            // Inserting at a fixed place pushes earlier insertions to the right, so going
            // backwards keeps the order: "0" goes in first, then "-reinit_filter" in front of it.
            for (int k = options.size() - 1; k >= 0; --k)
                args.insert(i, options[k]);
            // The insertion moves this same "-i" further along; without leaving the loop, the scan
            // would meet it again and insert the options once more.
            break;
        }
    }
    return args;
}

} // namespace

Plan PlanRuns(OutputType type, const JobValues& v)
{
    // Unlike the input pattern, the palette path holds no number field: ffmpeg
    // reads and writes such a path as it stands, so its "%" stay single.
    const QString palette = AsEncoderPath(v.paletteFile);
    // Only the arguments take the encoder's spelling, such as "./-a.gif" for "-a.gif". The planned
    // runs and the intermediate files keep the plain paths, which are used on the file system.
    const QString output = AsEncoderPath(v.outputFile);
    Plan plan;
    plan.width = v.width;
    plan.height = v.height;
    // Must come before the fit, which copies these numbers: 1279x719 has to reach it as 1280x720.
    if (type == OutputType::Mp4)
        MakeSizeEven(plan.width, plan.height);
    plan.fit = FitFor(type, plan.width, plan.height, v.firstFrameShown, v.firstFrameHasAlpha);
    const std::optional<Fit>& fit = plan.fit;
    // "-v warning" quiets the GIF runs' statistics; every other list prints its frame count.
    switch (type) {
    case OutputType::Gif:
        // The GIF runs print no frame count: the movie is counted afterwards.
        plan.runs = {{GifPaletteArgs(v.pattern, v.factor, palette, fit), v.paletteFile, false},
                     {GifPaletteUseArgs(v.pattern, palette, v.factor, output, fit), v.outputFile, false,
                      FrameCounter::GifBlocks}};
        // The palette is the first run's output and the second run's input, so it can go only
        // after both.
        plan.intermediateFiles = QStringList{v.paletteFile};
        break;
    // No counter is planned here, nor for WMV and MP4: the printed frame count is relied on, and
    // CounterAfterTheRun steps in if it is absent.
    case OutputType::Avi: plan.runs = {{AviArgs(v.pattern, v.frameRate, output, fit), v.outputFile, true}}; break;
    case OutputType::Wmv: plan.runs = {{WmvArgs(v.pattern, v.frameRate, output, fit), v.outputFile, true}}; break;
    case OutputType::Mp4:
        plan.runs = {{Mp4Args(v.pattern, v.frameRate, plan.width, plan.height, output, fit), v.outputFile, true}};
        break;
    case OutputType::WebP:
        // The last value sets unblendWebpFrames, which no other type's run turns on.
        plan.runs = {{WebpArgs(v.pattern, v.frameRate, v.factor, output, fit), v.outputFile, true,
                      FrameCounter::WebpChunks, true}};
        break;
    case OutputType::Apng:
        plan.runs = {
            {ApngArgs(v.pattern, v.frameRate, v.factor, output, fit), v.outputFile, true, FrameCounter::Ffprobe}};
        break;
    case OutputType::Fallback:
        // The container is unknown: its movie's frames are counted afterwards.
        plan.runs = {
            {FallbackArgs(v.pattern, v.frameRate, v.factor, output, fit), v.outputFile, true, FrameCounter::Ffprobe}};
        break;
    }
    // Without a fit, a GIF cannot change its frame size.
    plan.framesOfOneSize = type == OutputType::Gif && !fit;
    // True for the types whose lists carry the timing filter: GIF, WebP, APNG and the fallback.
    plan.framesOfOneTurn = type != OutputType::Avi && type != OutputType::Wmv && type != OutputType::Mp4;
    plan.replacesOutput = ReplacesExistingOutput(type);
    const QStringList inputOptions =
        (fit ? KeepFilterGraphOptions() : QStringList()) + FrameInputOptions(v.frameExtension);
    // Runs over references so that the lists change in place; both GIF runs read the pattern and
    // both get the options.
    for (PlannedRun& run : plan.runs)
        run.args = WithInputOptions(run.args, v.pattern, inputOptions);
    return plan;
}

FrameCounter CounterAfterTheRun(const PlannedRun& run, int framesReported)
{
    // A planned counter is kept whatever was printed. An AVI run that reported -1 is counted with
    // ffprobe, one that reported 120, or even 0, is not; the GIF palette run promises no count and
    // so stays uncounted.
    if (run.counter == FrameCounter::None && run.reportsFrameCount && framesReported < 0)
        return FrameCounter::Ffprobe;
    return run.counter;
}

} // namespace encoder
