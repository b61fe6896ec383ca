#pragma once

// An animated WebP as a viewer shows it: libwebp's own animation decoder
// composites every frame onto the canvas (offsets, blending, disposal).
// ffmpeg 5.1 cannot read an animated WebP back.

#include <QByteArray>
#include <QList>
#include <QString>

namespace e2e {

struct WebpAnimation {
    int width = 0;
    int height = 0;
    QList<QByteArray> frames; // each the whole canvas as RGBA, 4 bytes a pixel, row after row
    QString error;            // why it could not be decoded; empty when it was

    // The RGBA of one pixel of a frame.
    QByteArray pixel(int frame, int x, int y) const { return frames.value(frame).mid((y * width + x) * 4, 4); }
};

// False where the tests were built without libwebp's decoder (libwebp-dev).
bool WebpDecoderAvailable();

WebpAnimation DecodeWebp(const QString& path);

} // namespace e2e
