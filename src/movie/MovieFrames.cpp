/*
 * Counts a written movie's frames and finds the first damaged frame ffprobe reports. CountFrames
 * chooses between walking the file in this process and asking ffprobe. Both uses of ffprobe go
 * through RunProbe, and its callers must look at `unfinished`, the crash flag and the exit code
 * before they rely on the answer.
 */
#include "movie/MovieFrames.h"

#include "movie/EncoderPaths.h"
#include "movie/GifFrames.h"
#include "movie/WebpFrames.h"
#include "util/MemoryFile.h"

namespace movieframes {
namespace {

// A walk of a file's own chunks or blocks: the frames, or why it could not count them.
template <typename Counted> FrameCount FromWalk(const Counted& counted)
{
    // The count may be partial here: a GIF cut off after 12 whole images arrives as 12 with a
    // problem, and CountFrames then turns the 12 into -1.
    return {counted.frames, counted.ok() ? QString() : counted.problem};
}

// The frames of the movie, counted by ffprobe without decoding them.
FrameCount CountWithProbe(const QString& movie, const Probe& probe)
{
    if (probe.path.isEmpty())
        return {-1, "ffprobe is neither beside the encoder nor on the PATH"};
    const ProbeAnswer probed = RunProbe(probe, ffprobe::PacketCountArgs(encoder::AsEncoderPath(movie)));
    if (!probed.unfinished.isEmpty())
        return {-1, probed.unfinished};
    const int count = ffprobe::PacketCount(probed.answer);
    // A count of 0 is accepted as an answer, while a negative one is a failure even after a normal
    // exit.
    if (!probed.outcome.crashed && probed.outcome.exitCode == 0 && count >= 0)
        return {count, QString()};
    return {-1,
            "ffprobe could not count them: "
                + (probed.said.isEmpty() ? QString("it found no video stream") : probed.said)};
}

} // namespace

ProbeAnswer RunProbe(const Probe& probe, const QStringList& args)
{
    // Both objects must live until their ReadAll below, since the request carries only their
    // paths.
    const fsutil::MemoryFile answer("pellix-ffprobe-output");
    const fsutil::MemoryFile messages("pellix-ffprobe-messages");
    encoder::RunRequest request;
    request.program = probe.path;
    request.args = args;
    request.outputCapture = answer.path();
    request.errorCapture = messages.path();
    request.limitMs = probe.limitMs;
    ProbeAnswer probed;
    probed.outcome = probe.runner ? probe.runner->Run(request, probe.stopRequested, {})
                                  : encoder::RunWatched(request, probe.stopRequested);
    probed.answer = answer.ReadAll();
    // Line breaks become single spaces, so that the message fits into a one-line problem text.
    probed.said = QString::fromUtf8(messages.ReadAll()).simplified();
    // A stop request is tested first and so names the reason even when other flags are set. A
    // crash or a nonzero exit code leaves `unfinished` empty.
    if (probed.outcome.stopRequested)
        probed.unfinished = "ffprobe was stopped";
    else if (!probed.outcome.started)
        probed.unfinished = "ffprobe could not be started: " + probed.outcome.startError;
    else if (probed.outcome.stoppedWithoutProgress)
        probed.unfinished = QString("ffprobe did not finish within %1 s").arg(probe.limitMs / 1000);
    return probed;
}

std::optional<ffprobe::DamagedFrame> FirstDamageReported(const Probe& probe, const QString& input, int frames)
{
    const ProbeAnswer probed = RunProbe(probe, ffprobe::FrameReportArgs(input));
    if (!probed.unfinished.isEmpty() || probed.outcome.crashed || probed.outcome.exitCode != 0)
        return std::nullopt;
    return ffprobe::FirstDamagedFrame(probed.answer, frames);
}

FrameCount CountFrames(encoder::FrameCounter counter, const QString& movie, const Probe& probe)
{
    FrameCount count;
    switch (counter) {
    case encoder::FrameCounter::Ffprobe: count = CountWithProbe(movie, probe); break;
    case encoder::FrameCounter::WebpChunks: count = FromWalk(webp::CountFramesInFile(movie)); break;
    case encoder::FrameCounter::GifBlocks: count = FromWalk(gif::CountFramesInFile(movie)); break;
    // Returns -1 with an empty problem, which tells a type that is not counted from a count that
    // failed.
    case encoder::FrameCounter::None: return count;
    }
    if (!count.problem.isEmpty()) {
        count.frames = -1;
        count.problem = "the movie's frames could not be counted: " + count.problem;
    }
    return count;
}

} // namespace movieframes
