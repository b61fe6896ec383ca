#pragma once

#include "movie/FrameChecks.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace framereading {

// The frame a reader for its format cannot read, and why. A reader's
// complaint while reading (libpng's "Read Error" on a cut-off file) counts as
// a failure too, and is kept off the console.
struct UnreadableFrame {
    QString frame;
    QString reason;
};

// The largest frame the tool decodes itself: a side of 16384 pixels, and
// 256 MB of pixels at 4 bytes each.
constexpr int kLargestDecodedSide = 16384;
constexpr qint64 kLargestDecodedBytes = qint64(256) << 20;

// Whether ffmpeg takes a picture of this size at all.
bool EncoderTakesSize(const QSize& size);
// Whether the tool decodes a frame of this size itself.
bool WithinDecodingBudget(const QSize& size);
// "it is 60000x60000 pixels, more than the encoder takes"
QString TooLargeText(const QSize& size);

// The first of the frames, in order, that Qt's image reader cannot read.
// Frames of a format without a reader here (TIFF without Qt's extra plugins)
// are passed over. Each frame is opened only as a regular file, never through
// a link and never waiting; its size is read from its header first: one the
// encoder does not take is named without being decoded, and one beyond the
// decoding budget is passed over. Decodes every other frame up to that one:
// for failure paths only.
std::optional<UnreadableFrame> FirstUnreadableFrame(const QStringList& frames);

// The frame's size as a viewer shows it, without decoding the image: the
// stored size, turned by the orientation tag (EXIF) as ffmpeg turns the frame
// too; invalid when no reader here knows the file.
QSize ShownSizeOf(const QString& frame);

// What the header of a frame tells: its size as shown (as ShownSizeOf), and
// whether its pixels have alpha (a palette's transparency is not told), and
// how its orientation tag turns it.
struct FrameLook {
    QSize shown;
    bool hasAlpha = false;
    int turn = 0; // how its orientation tag turns it (QImageIOHandler::Transformations); 0: not at all
};
FrameLook LookOf(const QString& frame);

// What the frame holds, as the image reader tells from its first bytes
// whatever its name; not checkable when no reader here takes the format its
// extension names (TIFF without Qt's extra plugins).
framechecks::FrameContent ContentOf(const QString& frame);

} // namespace framereading
