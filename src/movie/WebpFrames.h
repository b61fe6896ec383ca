#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The frames of a WebP file, counted from its RIFF chunks. ffmpeg 5.1 cannot
// read an animated WebP back, so the movie check reads the container itself:
// "RIFF", a 32-bit little-endian size, "WEBP", then chunks of a FourCC, a
// 32-bit little-endian payload size and the payload, padded to an even length.
// An animation holds one ANMF chunk per frame. The chunks are walked by their
// sizes, never found by searching the bytes, so a payload that happens to
// contain "ANMF" does not count.
namespace webp {

enum class Kind {
    Unreadable, // the file cannot be opened or read
    NotWebp,    // no "RIFF" <size> "WEBP" header (a RIFF size below 4 too: ffmpeg leaves 0 in a
                // file it never finished), or no image chunk after it
    Truncated,  // a chunk runs past the end of the data, or the file is shorter than its RIFF size
    Still,      // one image: a VP8 or VP8L chunk and no ANMF chunk
    Animated,   // ANMF chunks, or an ANIM chunk: an animation, of as many frames as ANMF chunks
};

struct Frames {
    Kind kind = Kind::NotWebp;
    // Animated: the ANMF chunks. Still: 1. Truncated: the same count of the
    // chunks complete before the cut. Otherwise 0.
    int frames = 0;
    // The ANIM chunk's loop count (0: forever); none without an ANIM chunk of
    // the 6 bytes that hold it (background colour 4, loop count 2).
    std::optional<int> loopCount;
    // Why the file is Unreadable, NotWebp or Truncated; empty otherwise.
    QString problem;

    bool ok() const { return kind == Kind::Still || kind == Kind::Animated; }
};

// Walks the chunks of a whole file's bytes. The walk ends at the RIFF size:
// bytes after it are not part of the file's WebP data and are ignored; a file
// shorter than its RIFF size is Truncated, with the frames before the cut.
Frames CountFrames(const QByteArray& bytes);

// The same for the file at a path, reading only the header, each chunk's
// 8-byte header and the ANIM chunk's loop count, one seek each.
Frames CountFramesInFile(const QString& path);

// ANMF's flags byte, after the frame's position, size and duration: bit 1
// set means "do not blend" (the frame replaces what it covers), bit 0 set
// "dispose to the background".
constexpr int kAnmfFlagsAt = 15;
constexpr char kAnmfDoNotBlend = 0x02;

// Marks every frame of the animated WebP at the path not to be blended over
// the frame before it, so that a frame with transparent parts shows only
// itself, as libwebp's own animation encoder writes them. A file that is no
// whole animated WebP is left as it is. Empty when done, else the problem.
QString MarkFramesNotBlended(const QString& path);

} // namespace webp
