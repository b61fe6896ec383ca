#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The verdict on one run of the encoder: what the runner saw goes in whole,
// the reason it failed (or nothing) comes out, from what ffmpeg printed and
// how it ended.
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

// ffmpeg ends with code 0 even when writing the end of its output fails (a
// full disk, for one); its own error line for that, from the end of what it
// printed, or empty.
QString OutputWriteError(const QByteArray& encoderMessages);

// How a line of ffmpeg's messages counts when a run failed: an error; a
// follow-up ffmpeg adds as an error travels up ("Conversion failed!", "Error
// marking filters as finished", ...); a report (statistics of any encoder,
// "[libx264 @ 0x1] kb/s:619.09", stream listings, indented lines); or none of them.
enum class MessageKind { Error, FollowUp, Report, Other };
MessageKind KindOfMessage(const QByteArray& line);

// The line of its messages in which ffmpeg last said what went wrong: the
// last error line; when there is none, the last line that is neither a
// report nor a follow-up, else the last follow-up; empty when there is none.
QString LastErrorLine(const QByteArray& encoderMessages);

// Where the earliest of the markers begins in the text; -1 when it holds none.
int FirstMarkerAt(const QByteArray& text, const QList<QByteArray>& markers);

// ffmpeg goes on past a frame it cannot decode and still ends with code 0;
// the first line in which it says so, or empty.
constexpr const char* kDecodeErrorMarker = "Error while decoding stream";
QString DecodeErrorLine(const QByteArray& encoderMessages);

// ffmpeg draws a frame whose data it cannot decode in places, or that was
// cut short, from what there is, says so only in a warning of the frame's
// decoder and ends with code 0: JPEG ("EOI missing, emulating", "error count:
// 65"), GIF ("LZW decode failed"), TIFF ("Copy went out of bounds", "Run went out of bounds"). It says "EOI missing" of
// some whole files too (ffmpeg 5.1), so the line alone does not fail a run: it has the frames looked at.
inline const QList<QByteArray> kPartialFrameMarkers = {"EOI missing, emulating", "error count: ", "LZW decode failed",
                                                       "Copy went out of bounds", "Run went out of bounds"};
// The first line in which it says so, or empty.
QString PartialFrameLine(const QByteArray& encoderMessages);

// Why the run failed, in one line; empty when it succeeded.
QString RunFailureReason(const RunOutcome& outcome);

// True when the run failed only because frames went missing on the way: one
// could not be decoded, or fewer were written than handed over.
bool FramesWentMissing(const RunOutcome& outcome);

// "the movie holds 1 of 12 frames" when it holds fewer than were handed over; empty otherwise.
QString MovieFrameProblem(int packets, int handedOver);

// A message without the senders that lead it ("[mjpeg @ 0x1] [swscaler @ 0x2] overread 8" gives "overread 8"), trimmed.
QString MessageWithoutSenders(const QByteArray& message);

} // namespace encoder
