#pragma once

#include "util/ToolFiles.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Names the encoder reads frames by: the staged copies' names and the
// numbered input pattern that describes them.
namespace framenames {

constexpr const char* kStagedPrefix = toolfiles::kStagedPrefix;
constexpr const char* kProductPrefix = "_pltImgTemp_";

// The extension the input pattern carries: the first frame's own, case kept,
// but "tif" in any case becomes "tiff". Every staged copy carries it too, so
// that frames of one format spelled differently (jpg, JPG, jpeg) are all read.
QString PatternExtension(const QString& firstFrame);

// A name made of a prefix, a number and an extension, taken apart without
// copying: the text between the prefix and the first "." after it, and what
// follows that dot (empty without one). Nothing when the name does not start
// with the prefix. The number part is not checked here.
struct NumberedNameParts {
    QStringView number;
    QStringView extension;
};
std::optional<NumberedNameParts> SplitNumberedName(QStringView name, QStringView prefix);

// The number of such a name: ASCII digits alone, within an int; none otherwise.
std::optional<int> NumberOf(QStringView digits);

// Digits of the staged numbers: those of the frame count.
int StagedWidth(int count);

// Digits of the product's numbers, read off its last frame: the file name
// (after the last "/"), cut at its first ".", less the product prefix. Zero or
// below when that name is no longer than the prefix.
int ProductWidth(const QString& lastFrame);

// workFolder + "/_console_pltImgTemp_" + number (1-based, zero-padded to the digits of count) + "." + extension.
QString StagedFramePath(const QString& workFolder, int number, int count, const QString& extension);

// The name the encoder reads for one number: prefix, number zero-padded to
// `width` digits, ".", extension.
QString NumberedName(const QString& prefix, int number, int width, const QString& extension);

// The printf-style pattern the encoder reads the frames through. Literal "%"
// of the working folder are doubled, and a relative path the encoder would take
// for an option or a protocol gets "./" in front.
QString InputPattern(const QString& workFolder, const QString& prefix, int width, const QString& extension);

// The pattern the encoder reads a series through, with the digit width and
// extension it was made of.
struct InputFormat {
    QString pattern;
    int width = 0;
    QString extension;
};

// The input format of the frames handed to the encoder, in frame order: the
// staged copies (width of their numbering), or the product's own frames
// (width read off the last one). The extension is the first frame's.
InputFormat InputFormatOf(const QStringList& frames, const QString& workFolder, bool productFrames);

} // namespace framenames
