#pragma once

#include <QByteArray>
#include <QString>

// The frames of a GIF file, counted from its blocks without decoding them:
// one image descriptor per frame, each the packet ffmpeg reads. A GIF is
// "GIF87a" or "GIF89a", a 7-byte screen descriptor and its colour table, then
// blocks up to the trailer (0x3B): extensions (0x21, a label, then data
// sub-blocks) and images (0x2C, a 9-byte descriptor, its colour table, the
// LZW code size, then data sub-blocks). Sub-blocks are a length byte and as
// many bytes, ending with a length of 0. The blocks are walked by their
// lengths, so image data that happens to hold 0x2C does not count. Counting
// them costs far less than starting ffprobe (about 0.25 s here).
namespace gif {

struct Frames {
    int frames = 0;  // the images whose data is complete
    QString problem; // why the file is no whole GIF; empty when it is one
    bool ok() const { return problem.isEmpty(); }
};

// Walks a whole file's bytes; bytes after the trailer are ignored.
Frames CountFrames(const QByteArray& bytes);

// The same for the file at a path.
Frames CountFramesInFile(const QString& path);

} // namespace gif
