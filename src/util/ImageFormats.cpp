#include "util/ImageFormats.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace imageformats {
namespace {

struct ImageExtension {
    const char* extension; // lower case, no dot
    const char* format;
    bool keptBySweep; // one of the five ordinary extensions the sweep never removes
};

const char kJpeg[] = "JPEG";
const char kTiff[] = "TIFF";

const ImageExtension kExtensions[] = {
    {"jpg", kJpeg, true}, {"jpeg", kJpeg, false}, {"tif", kTiff, true}, {"tiff", kTiff, false},
    {"bmp", "BMP", true}, {"png", "PNG", true},   {"gif", "GIF", true},
};

// Folds only A-Z, whatever the locale, so that look-alike letters such as
// U+0130 never match; at(i) is the code of the text's i-th character.
template <typename At>
bool EqualsFoldingAscii(At at, qsizetype size, const char* lower)
{
    qsizetype i = 0;
    for (; lower[i] != '\0'; ++i) {
        if (i >= size)
            return false;
        unsigned c = at(i);
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        if (c != static_cast<unsigned char>(lower[i]))
            return false;
    }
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
    const auto found = std::find_if(std::begin(kExtensions), std::end(kExtensions),
                                    [extension](const ImageExtension& known) {
                                        return EqualsFoldingAscii(extension, known.extension);
                                    });
    return found == std::end(kExtensions) ? nullptr : found;
}

} // namespace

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

QString FormatOfFile(const QString& path) { return FormatOfExtension(ExtensionOf(FileNameOf(path))); }

bool KeptBySweep(QStringView extension)
{
    const ImageExtension* known = Find(extension);
    return known && known->keptBySweep;
}

bool KeptBySweep(const char* rawExtension)
{
    return std::any_of(std::begin(kExtensions), std::end(kExtensions), [rawExtension](const ImageExtension& known) {
        return known.keptBySweep && EqualsFoldingAscii(rawExtension, known.extension);
    });
}

} // namespace imageformats
