#pragma once

#include <QString>
#include <QStringView>

// The image extensions the tool accepts as frames, and the format each one
// names. Extensions compare ignoring the case of ASCII letters only, as the
// single-byte tolower of the C library does.
namespace imageformats {

struct ImageExtension {
    const char* extension; // lower case, no dot
    const char* format;    // "JPEG", "TIFF", "PNG", "BMP" or "GIF"
};

// jpg, jpeg, tif, tiff, bmp, png and gif, in that order.
const ImageExtension* begin();
const ImageExtension* end();

// The text after the file name's last "."; empty when it holds no dot.
QStringView ExtensionOf(QStringView fileName);

// The format an extension names, or an empty string for any other extension.
QString FormatOfExtension(QStringView extension);

// The format of the file a path names, by its extension.
QString FormatOfFile(const QString& path);

} // namespace imageformats
