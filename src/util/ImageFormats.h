#pragma once

#include <QString>
#include <QStringView>

// The image extensions the tool accepts as frames, and the format each one
// names. Extensions compare ignoring the case of ASCII letters only, as the
// single-byte tolower of the C library does.
namespace imageformats {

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

// True for jpg, tif, bmp, png and gif in any ASCII case: a file name ending
// in one of them is never removed by the sweep. "jpeg" and "tiff" are not
// among them. The second form reads a name's raw bytes.
bool KeptBySweep(QStringView extension);
bool KeptBySweep(const char* rawExtension);

} // namespace imageformats
