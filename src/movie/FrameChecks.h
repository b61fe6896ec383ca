#pragma once

#include <QByteArrayList>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include "util/FileState.h"

#include <functional>
#include <optional>

// Checks made before the encoder runs, so that it reads exactly the frames
// found: one image format per series, and product-made frames that the input
// pattern names one by one.
namespace framechecks {

struct FormatMismatch {
    QString frame;       // the first frame of another format
    QString format;      // its format
    QString firstFormat; // the format of the series' first frame
};

// The encoder picks one decoder for the series from the pattern's extension,
// so every frame must be of the first frame's format (jpg and JPEG are one).
std::optional<FormatMismatch> FirstFrameOfAnotherFormat(const QStringList& frames);

// "frame <path> is JPEG, but the series starts with PNG frames: ..."
QString FormatMismatchText(const FormatMismatch& mismatch);

struct SizeMismatch {
    QString frame;   // the first frame of another size
    QSize size;      // its size
    QSize firstSize; // the size of the series' first frame
};

// The size of a frame as a viewer shows it, from its header and orientation;
// invalid when it cannot be read.
using SizeOf = std::function<QSize(const QString& frame)>;

// The first frame whose size differs from the first frame's. Frames whose
// size cannot be read are passed over.
std::optional<SizeMismatch> FirstFrameOfAnotherSize(const QStringList& frames, const SizeOf& sizeOf);

// "frame <path> is 240x320, but the series starts with 320x240 frames: a GIF needs frames of one size"
QString SizeMismatchText(const SizeMismatch& mismatch);

// How a frame's orientation tag turns it, as a number (0: not at all);
// frames without a tag, or whose header cannot be read, are 0.
using TurnOf = std::function<int(const QString& frame)>;

// The first frame turned otherwise than the frame before it. ffmpeg 5.1
// builds its filters anew at such a frame whatever it is told, and the
// filters that keep frames (the GIF palette, the frame rate) lose them.
std::optional<QString> FirstFrameTurnedOtherwise(const QStringList& frames, const TurnOf& turnOf);

// "frame <path> has another orientation tag than the frame before it: ..."
QString TurnChangeText(const QString& frame);

// What a frame's bytes hold, as an image reader tells from its content.
struct FrameContent {
    bool checkable = true; // false: no reader here for the format its extension names
    QString format;        // "PNG", "JPEG", ... as read from the content; empty when no reader knows it
    QByteArray head;       // its first bytes
};
using ContentOf = std::function<FrameContent(const QString& frame)>;

struct ContentMismatch {
    QString frame;
    QString named; // the format its extension names, "PNG"
    QString holds; // "JPEG data", "text (\"hello\")", ...
};

// The first frame whose content is not the format its extension names (a
// .png holding JPEG data, text, nothing an image reader knows). Frames that
// cannot be checked here are passed over. Reads every frame's first bytes up
// to that one: for failure paths only.
std::optional<ContentMismatch> FirstFrameNotItsFormat(const QStringList& frames, const ContentOf& contentOf);

// "frame <path> is not a PNG image: it holds JPEG data"
QString ContentMismatchText(const ContentMismatch& mismatch);

// Why the images of `folder` whose raw names are `names` (at least one)
// cannot be frames: "12 image names in <folder> are not valid UTF-8 (for
// example "f\xe9te_1.png"), ...", with what to do about it.
QString UnreadableNamesText(const QString& folder, const QByteArrayList& names);

// The file at a path, or nullopt when there is none; files are compared by
// device and inode, so that two spellings of one path (relative, through a
// link) name the same file.
using Identify = std::function<std::optional<fsutil::FileState>(const QString& path)>;

// The encoder's image reader starts at the lowest number from 0 to 4 whose
// file exists, and stops at the first number whose file is missing.
constexpr int kLastStartNumber = 4;

// Why the encoder would not read exactly `frames` (product-made, in frame
// order) through the pattern workFolder + "/" + prefix + %<width>d + "." +
// extension; empty when it would. Names the first missing or odd frame.
QString ProductFrameProblem(const QStringList& frames, const QString& workFolder, int width, const QString& extension,
                            const Identify& identify);

// A file the output must never be written over: a frame the encoder reads,
// the run log, a capture file of the encoder.
struct KeptFile {
    QString path;
    QString role; // "the frame", "the run log", "the capture file"
};

// The real path of a file, links followed; empty when nothing is there.
using Resolve = std::function<QString(const QString& path)>;

// The kept file that writing the output would overwrite, or nullopt. Files
// are compared by device and inode, so that a link to a frame, a hard link to
// it or another spelling of its path are found; a file not there yet (a
// capture before the first run) by its folder and name. The frames lie in
// one folder: when the output has one name only, the frame of that name (in
// any letter case) is the only one that can be it; only an output with
// several names (a hard link) is compared with every frame.
std::optional<KeptFile> KeptFileAtOutput(const QString& output, const QStringList& frames,
                                         const QList<KeptFile>& ownFiles, const Identify& identify,
                                         const Resolve& resolve);

// "the output <output> is the frame <path>, which the movie would overwrite"
QString OutputOverwritesText(const QString& output, const KeptFile& kept);

} // namespace framechecks
