#pragma once

#include "movie/EncoderCommand.h"
#include "movie/EncoderRun.h"
#include "movie/FfprobeReports.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Counting the frames of a written movie, whichever way its type is counted:
// ffprobe's packets, an animated WebP's chunks or a GIF's image blocks.
namespace movieframes {

// The frames counted, or why they could not be (then `frames` is -1).
struct FrameCount {
    int frames = -1;
    QString problem;
};

// What ffprobe needs: its path (empty when there is none), the time it may
// stay silent, the stop request it obeys, and what runs it (RunWatched when
// none is given).
struct Probe {
    QString path;
    int limitMs = 0;
    encoder::StopRequested stopRequested;
    encoder::Runner* runner = nullptr;
};

// What ffprobe answered on standard output and said on standard error, and
// why it did not end by itself (empty when it did).
struct ProbeAnswer {
    encoder::RunOutcome outcome;
    QByteArray answer;
    QString said;
    QString unfinished;
};

// Runs ffprobe with what it prints captured in memory, so that the encoder's
// capture files keep what the encoder said.
ProbeAnswer RunProbe(const Probe& probe, const QStringList& args);

// The first damaged frame of `frames` in what ffprobe reports of the input
// (a pattern, or one frame) decoded frame by frame; none when every frame
// came whole, or ffprobe did not give its report.
std::optional<ffprobe::DamagedFrame> FirstDamageReported(const Probe& probe, const QString& input, int frames);

// The movie's frames by the counter its type asks for. The problem reads
// "the movie's frames could not be counted: " and why.
FrameCount CountFrames(encoder::FrameCounter counter, const QString& movie, const Probe& probe);

} // namespace movieframes
