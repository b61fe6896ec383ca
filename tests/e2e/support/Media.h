#pragma once

// The system's ffmpeg and ffprobe at the tests' service: generated frames,
// and animations decoded again.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace e2e {

// Runs one of the system's ffmpeg programs; false (with its messages in
// `errors`) when it fails.
bool RunMediaTool(const QString& program, const QStringList& args, QByteArray* out, QString* errors);

struct Probe {
    int frames = -1; // decoded video frames
    int width = 0;
    int height = 0;
    QString errors;
};
// Decodes the first video stream of the file with ffprobe.
Probe ProbeVideo(const QString& path);

// One number per frame or packet of the first video stream, as ffprobe shows
// `entry` ("frame=best_effort_timestamp_time", "packet=duration_time"), in order;
// empty (with ffprobe's messages in `errors`) when it fails.
QList<double> ProbeEntries(const QString& path, const QString& entry, QString* errors);

// Writes one frame per name into `folder`, in order, made by ffmpeg's `source`
// (a lavfi source; see kBarSource). The frames are made elsewhere first, so
// the folder's own name may hold any character.
bool GenerateFrames(const QString& folder, const QStringList& names, const QString& source, QString* errors);
// Black frames with a white bar that moves right from frame to frame, so that
// the order survives palettes and lossy codecs and can be read back.
inline const char* kBarSource = "color=c=black:s=64x48:r=25,format=rgb24,geq=r='if(between(X,4+4*N,7+4*N),255,0)'"
                                ":g='if(between(X,4+4*N,7+4*N),255,0)':b='if(between(X,4+4*N,7+4*N),255,0)'";
// Plain gray frames, each brighter than the one before (20 levels a frame).
inline const char* kRisingGraySource =
    "color=c=black:s=64x48:r=25,format=rgb24,geq=r='10+20*N':g='10+20*N':b='10+20*N'";
// Frames of random noise, which no codec shrinks much.
inline const char* kNoiseSource = "nullsrc=s=96x72:r=25,geq=r='random(1)*255':g='random(2)*255':b='random(3)*255'";

} // namespace e2e
