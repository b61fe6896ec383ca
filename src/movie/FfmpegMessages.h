#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What ffmpeg prints on standard error, read: its statistics line, its error,
// report and follow-up lines, and the lines in which it says it could not
// decode a frame, drew one from part of its data or could not finish its
// output. ffprobe's log messages lead with the same senders.
namespace ffmpeg {

// The frame count of the last statistics line ffmpeg printed ("frame=  57 fps=..."), or -1.
int FrameFromStatistics(const QByteArray& text);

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

// A message without the senders that lead it ("[mjpeg @ 0x1] [swscaler @ 0x2] overread 8" gives "overread 8"), trimmed.
QString MessageWithoutSenders(const QByteArray& message);

} // namespace ffmpeg
