#pragma once

#include "movie/EncoderSettings.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <string>

// Encoder argument lists per output type, and how their values are written.
namespace encoder {

enum class OutputType { Gif, Avi, Mp4, Wmv, WebP, Apng, Fallback };

// "gif", "avi", "mp4", "wmv", "webp", "apng" in any letter case; anything else, empty included, is the fallback.
OutputType OutputTypeForExtension(const std::string& extension);

// Only the GIF lists carry "-y": a GIF replaces a file at the output path,
// every other type leaves such a file as it is and fails.
bool ReplacesExistingOutput(OutputType type);

// Why a job whose output type never replaces a file fails at once when one stands at the output path.
QString ExistingOutputText(const QString& output);
// Why a finished movie was not moved into place: another run's movie appeared there while this one was made.
QString OutputAppearedText(const QString& output);
// Why a finished movie could not be moved into place, with the system's reason.
QString MoveFailedText(const QString& output, const QString& reason);
// Why no temporary file could be made beside the output, with the system's reason.
QString NoPlaceBesideText(const QString& output, const QString& reason);

// The time factor as the encoder reads it: %g style in the classic locale (1, 0.5, 0.333333, 1e+06).
QString FormatScaleFactor(float factor);

// MP4 needs even sizes: an odd height, then an odd width, moves up by one.
void MakeSizeEven(int& width, int& height);

// ffmpeg reads a series of images at 25 frames per second when it is given no
// rate, as in the GIF lists: a GIF shows 25 / factor frames per second.
constexpr int kGifSeriesRate = 25;
// A GIF keeps each frame's delay in hundredths of a second, and a viewer shows
// a delay below 2 as a slow one: a GIF shows at most 50 frames per second,
// which a factor of 0.5 gives.
constexpr float kGifSmallestFactor = 0.5f;

// Why a job cannot make its output at this time factor, or empty: a GIF
// cannot play faster than 50 frames per second. Checked before any encoding.
QString TimeFactorProblem(float factor, OutputType type);

// Whether ffmpeg writes an output of this extension as an image sequence (its
// image2 writer: png, jpg, bmp, tiff and the other still formats).
bool WritesImageSequence(QStringView extension);

// Why a job cannot make its output under these names, or empty; checked before
// anything is staged. An output of a still image format whose path holds a
// number field ("anim%d.png") is an image sequence to ffmpeg, one file per
// frame, not one animation; and a GIF's palette in a working folder whose
// path holds one ("w%d") would be written into another folder ("w1").
QString NumberFieldProblem(const QString& output, const QString& workFolder, OutputType type);

// Every time stamp multiplied by the factor, then the stream's rate made the
// one this gives (`rate` / factor), so that every frame keeps a time of its
// own and the same length. setpts cuts its products to whole ticks of the time
// base, and the series' own (1/25 or 1/rate of a second) would give frames
// uneven lengths or, below a factor of 1, the same time, so it works in
// microseconds first.
QString TimingFilter(const QString& rate, float factor);

// The frame every frame of a movie is fitted into: frames of another size or
// aspect are scaled down or up to fit inside it, keeping their aspect, and
// padded in the middle; frames of its size are left as they are.
struct Fit {
    int width = 0;
    int height = 0;
    bool transparentPadding = false; // the frames have alpha: the padding is see-through
};

// The fit of a movie: the output size where the type has one (an MP4's, a
// side of 0 taking the first frame's), otherwise the first frame's size as
// shown. None when the first frame's size is unknown (no reader here knows
// it, or the file is empty): the lists are then the ones without a fit.
std::optional<Fit> FitFor(OutputType type, int width, int height, QSize firstFrameShown, bool firstFrameHasAlpha);

// The filters that fit every frame: scaled inside the fit keeping its aspect,
// padded in the middle (pad evaluates per frame, as scale does, so frames of
// any size and pixel format on one filter graph come out alike), square pixels.
QString FitFilter(const Fit& fit);

// Before the pattern's "-i" of a fitted list: ffmpeg keeps its filter graph
// when a frame's size or pixel format changes (the leading scale converts
// every frame itself); rebuilding it would lose the palette statistics and
// the frame the rate filter holds, and hand the encoder another format.
QStringList KeepFilterGraphOptions();

// For outputs whose encoder takes grey or palette formats (APNG, the generic
// list): the series' pixel format is chosen from the first frame, and a grey
// or palette first frame must not make the whole movie grey or paletted.
QString NoGreyOrPaletteFilter();

// The palette comes from every frame the GIF shows: both GIF runs time the frames alike.
// Each list without a fit is the list of frames that all have one size; with
// one, its filters come first.
QStringList GifPaletteArgs(const QString& pattern, float factor, const QString& palette,
                           const std::optional<Fit>& fit = std::nullopt);
QStringList GifPaletteUseArgs(const QString& pattern, const QString& palette, float factor, const QString& output,
                              const std::optional<Fit>& fit = std::nullopt);
QStringList AviArgs(const QString& pattern, int frameRate, const QString& output,
                    const std::optional<Fit>& fit = std::nullopt);
QStringList WmvArgs(const QString& pattern, int frameRate, const QString& output,
                    const std::optional<Fit>& fit = std::nullopt);
// With a fit, the fit takes the place of "scale=W:H".
QStringList Mp4Args(const QString& pattern, int frameRate, int evenWidth, int evenHeight, const QString& output,
                    const std::optional<Fit>& fit = std::nullopt);
QStringList FallbackArgs(const QString& pattern, int frameRate, float factor, const QString& output,
                         const std::optional<Fit>& fit = std::nullopt);
// The generic list's rate and time factor, with a real quality instead of
// "-qscale 1" (quality 1 of 100 to libwebp) and an endless loop.
QStringList WebpArgs(const QString& pattern, int frameRate, float factor, const QString& output,
                     const std::optional<Fit>& fit = std::nullopt);
// The generic list, looping endlessly (the APNG muxer plays once by default).
QStringList ApngArgs(const QString& pattern, int frameRate, float factor, const QString& output,
                     const std::optional<Fit>& fit = std::nullopt);

// What the encoder needs before "-i" to read a numbered series of frames of
// this extension: GIF frames need the image-sequence reader and the GIF
// decoder named (ffmpeg would take the pattern for one GIF file); none for
// the other formats.
QStringList FrameInputOptions(const QString& frameExtension);
// How a run's movie is counted afterwards, when its container may keep fewer
// frames than it was given.
enum class FrameCounter {
    None,
    Ffprobe,    // ffprobe's packet count
    WebpChunks, // the file's own animation chunks: ffmpeg 5.1 cannot read an animated WebP back
    GifBlocks,  // the file's own image blocks, without starting ffprobe
};

// One encoder run of a job.
struct PlannedRun {
    QStringList args;
    QString output;                 // the file it must leave behind non-empty (the GIF palette, or the animation)
    bool reportsFrameCount = false; // the encoder prints its frame count under this list
    FrameCounter counter = FrameCounter::None;
    // ffmpeg 5.1's WebP muxer marks every frame to be blended over the one
    // before it: the frames of this run's WebP are marked not to be, afterwards.
    bool unblendWebpFrames = false;
};

// How the movie of a run is counted once the run is over: by its planned
// counter; with ffprobe where the run should have printed its frame count but
// did not (`framesReported` -1); not at all where it printed one.
FrameCounter CounterAfterTheRun(const PlannedRun& run, int framesReported);

// What the runs of a job are made of.
struct JobValues {
    QString pattern;     // the input pattern as the encoder reads it
    QString paletteFile; // where the GIF palette goes
    QString outputFile;  // the file the encoder writes the animation to: its temporary name beside the output
    int frameRate = kDefaultFrameRate;
    float factor = kDefaultScaleFactor;
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    int framesHandedOver = 0;
    QString frameExtension; // the extension of the frames the pattern names
    QSize firstFrameShown;  // the first frame's size as shown; invalid when unknown
    bool firstFrameHasAlpha = false;
};

// The whole of an output type's work, as data.
struct Plan {
    QList<PlannedRun> runs;    // in order: two for a GIF (palette, then animation), one otherwise
    int width = kDefaultWidth; // the size the job keeps: made even for an MP4
    int height = kDefaultHeight;
    QStringList intermediateFiles; // removed once the runs are over (the GIF palette)
    std::optional<Fit> fit;        // what every frame is fitted into; none: the lists without a fit
    bool framesOfOneSize = false;  // the output cannot change its frame size: a failed job looks for a frame of another
    // Its filters keep frames (the GIF palette, the frame rate): a failed job
    // looks for a frame turned otherwise than the one before it.
    bool framesOfOneTurn = false;
    bool replacesOutput = false; // the finished movie takes the place of a file at the output path
};

Plan PlanRuns(OutputType type, const JobValues& values);

} // namespace encoder
