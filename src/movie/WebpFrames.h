#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The frames of a WebP file, as libwebp's demuxer reads its container.
// ffmpeg 5.1 cannot read an animated WebP back, so the movie check asks the
// library that reads it for viewers: an animation holds one ANMF chunk per
// frame, a still image one VP8 or VP8L chunk. The demuxer checks every chunk
// against the RIFF size and every frame's bitstream header, and reads a file
// cut short as far as it goes.
namespace webp {

enum class Kind {
    Unreadable, // the file cannot be opened or read
    NotWebp,    // no "RIFF" <size> "WEBP" header, or data the demuxer refuses (a chunk that does not fit,
                // an animation without frames, a RIFF size of 0 as ffmpeg leaves it in a file it never finished)
    Truncated,  // the file ends before the end its RIFF size gives
    Still,      // one image
    Animated,   // an animation, of as many frames as ANMF chunks
};

struct Frames {
    Kind kind = Kind::NotWebp;
    // Animated and Still: the frames. Truncated: the frames complete before
    // the cut. Otherwise 0.
    int frames = 0;
    // An animation's loop count (0: forever); none for a still image or data
    // the demuxer refuses.
    std::optional<int> loopCount;
    // Why the file is Unreadable, NotWebp or Truncated; empty otherwise.
    QString problem;

    bool ok() const { return kind == Kind::Still || kind == Kind::Animated; }
};

// Reads a whole file's bytes. Bytes after the RIFF size are not part of the
// file's WebP data and are ignored.
Frames CountFrames(const QByteArray& bytes);

// The same for the file at a path, mapped rather than read: the demuxer
// touches only the chunk headers and each frame's bitstream header.
Frames CountFramesInFile(const QString& path);

// ANMF's flags byte, the last of the 16 bytes before the frame's image:
// bit 1 set means "do not blend" (the frame replaces what it covers), bit 0
// set "dispose to the background".
constexpr char kAnmfDoNotBlend = 0x02;

// Marks every frame of the animated WebP at the path not to be blended over
// the frame before it, so that a frame with transparent parts shows only
// itself, as libwebp's own animation encoder writes them: one byte per frame
// changes, where the demuxer found the frame. A file that is no whole animated
// WebP is left as it is. Empty when done, else the problem.
QString MarkFramesNotBlended(const QString& path);

} // namespace webp
