/*
 * Maps a file's extension to an image format through one small table. A path is cut to its file
 * name, then to the text after the last dot, which is compared with the table's entries. UTF-16
 * text and raw bytes share one comparison loop, so both fold case alike.
 */
#include "util/ImageFormats.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace imageformats {
namespace {

struct ImageExtension {
    const char* extension; // lower case, no dot
    const char* format;
};

// Named arrays, so that the jpg and jpeg rows hold the same pointer; equal string literals need
// not share an address.
const char kJpeg[] = "JPEG";
const char kTiff[] = "TIFF";

const ImageExtension kExtensions[] = {
    {"jpg", kJpeg}, {"jpeg", kJpeg}, {"tif", kTiff}, {"tiff", kTiff}, {"bmp", "BMP"}, {"png", "PNG"}, {"gif", "GIF"},
};

unsigned FoldedAscii(unsigned c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// at(i) is the code of the text's i-th character.
template <typename At> bool EqualsFoldingAscii(At at, qsizetype size, const char* lower)
{
    qsizetype i = 0;
    for (; lower[i] != '\0'; ++i) {
        // Tested before at(i), so a short text is not read past its end: "jp" against "jpg" stops
        // at i = 2.
        if (i >= size)
            return false;
        if (FoldedAscii(at(i)) != static_cast<unsigned char>(lower[i]))
            return false;
    }
    // Text left over is a mismatch: "jpgx" against "jpg" ends with i = 3 and size 4.
    return i == size;
}

bool EqualsFoldingAscii(QStringView text, const char* lower)
{
    return EqualsFoldingAscii([text](qsizetype i) { return unsigned(text[i].unicode()); }, text.size(), lower);
}

bool EqualsFoldingAscii(const char* raw, const char* lower)
{
    return EqualsFoldingAscii([raw](qsizetype i) { return unsigned(static_cast<unsigned char>(raw[i])); },
                              qsizetype(std::strlen(raw)), lower);
}

const ImageExtension* Find(QStringView extension)
{
    const auto found =
        std::find_if(std::begin(kExtensions), std::end(kExtensions), [extension](const ImageExtension& known) {
            return EqualsFoldingAscii(extension, known.extension);
        });
    return found == std::end(kExtensions) ? nullptr : found;
}

} // namespace

bool SameExtension(QStringView extension, const char* lowerAscii) { return EqualsFoldingAscii(extension, lowerAscii); }

bool SameExtension(const char* rawExtension, const char* lowerAscii)
{
    return EqualsFoldingAscii(rawExtension, lowerAscii);
}

QString FoldedExtension(QStringView extension)
{
    QString folded = extension.toString();
    for (QChar& c : folded)
        c = QChar(char16_t(FoldedAscii(c.unicode())));
    return folded;
}

// Without a slash, lastIndexOf gives -1 and mid(0) the whole path. The view points into `path`,
// which must outlive it.
QStringView FileNameOf(const QString& path) { return QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

QStringView ExtensionOf(QStringView fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QStringView() : fileName.mid(dot + 1);
}

const char* FormatNameOf(QStringView extension)
{
    const ImageExtension* known = Find(extension);
    return known ? known->format : nullptr;
}

QString FormatOfExtension(QStringView extension) { return QString::fromLatin1(FormatNameOf(extension)); }

// The folder is cut off first, so "a.b/frame" has no extension rather than "b/frame".
QString FormatOfFile(const QString& path) { return FormatOfExtension(ExtensionOf(FileNameOf(path))); }

} // namespace imageformats
