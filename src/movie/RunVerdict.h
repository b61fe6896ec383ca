#pragma once

#include <QString>

// The verdict on one run of the encoder: what the runner saw goes in whole
// (how it ended, and what FfmpegMessages found in what ffmpeg printed), the
// reason it failed (or nothing) comes out.
namespace encoder {

// What became of one encoder run, as the runner observed it.
struct RunOutcome {
    bool started = true;
    QString startError;
    bool stoppedWithoutProgress = false;
    bool stopRequested = false;
    int limitMs = 0;
    bool crashed = false;
    int exitCode = 0;
    QString expectedOutput; // empty: the run's output is not checked
    bool outputExists = true;
    qint64 outputSize = 1;
    QString writeError;       // what the encoder said when it could not finish its output
    QString decodeError;      // what the encoder said when it could not decode a frame
    QString partialFrame;     // what the encoder said when it seemed to draw a frame from part of its data
    QString lastError;        // the encoder's own last error line, to tell why it failed
    int framesReported = -1;  // the encoder's own count of the frames it wrote; -1: not printed
    int framesHandedOver = 0; // fewer frames written than this fail the run
};

// Why the run failed, in one line; empty when it succeeded.
QString RunFailureReason(const RunOutcome& outcome);

// True when the run failed only because frames went missing on the way: one
// could not be decoded, or fewer were written than handed over.
bool FramesWentMissing(const RunOutcome& outcome);

// "the movie holds 1 of 12 frames" when it holds fewer than were handed over; empty otherwise.
QString MovieFrameProblem(int packets, int handedOver);

} // namespace encoder
