#pragma once

#include <QString>
#include <QStringView>

// The image extensions the tool accepts as frames, and the format each one
// names. Every extension the tool knows (frames' and outputs') is ASCII, so
// letter case is folded for A-Z only, in every locale: look-alike letters
// (U+0130, the Kelvin sign, a Turkish locale's dotless i) never match, and
// the answer never depends on the process's locale.
namespace imageformats {

// True when the extension is `lowerAscii` (lower-case ASCII) with any of its
// letters A-Z in upper case. The second form reads raw bytes.
bool SameExtension(QStringView extension, const char* lowerAscii);
bool SameExtension(const char* rawExtension, const char* lowerAscii);

// The extension with A-Z in lower case, every other character as it is.
QString FoldedExtension(QStringView extension);

// The file name of a path: the text after its last "/", or the whole path.
QStringView FileNameOf(const QString& path);

// The text after the file name's last "."; empty when it holds no dot.
QStringView ExtensionOf(QStringView fileName);

// The format an extension names ("JPEG", "TIFF", "PNG", "BMP" or "GIF"), or
// an empty string for any other extension.
QString FormatOfExtension(QStringView extension);
// The same as a pointer into the table, null for any other extension; one
// format always gives the same pointer, so pointers compare.
const char* FormatNameOf(QStringView extension);

// The format of the file a path names, by its extension.
QString FormatOfFile(const QString& path);

} // namespace imageformats
