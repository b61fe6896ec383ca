#include "util/ImageFormats.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace imageformats {
namespace {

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

const ImageExtension* begin() { return std::begin(kExtensions); }
const ImageExtension* end() { return std::end(kExtensions); }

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

QString FormatOfExtension(QStringView extension)
{
    const ImageExtension* known = Find(extension);
    return known ? QString::fromLatin1(known->format) : QString();
}

QString FormatOfFile(const QString& path)
{
    const QStringView name = QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return FormatOfExtension(ExtensionOf(name));
}

bool KeptBySweep(QStringView extension)
{
    const ImageExtension* known = Find(extension);
    return known && known->keptBySweep;
}

bool KeptBySweep(const char* rawExtension)
{
    return std::any_of(begin(), end(), [rawExtension](const ImageExtension& known) {
        return known.keptBySweep && EqualsFoldingAscii(rawExtension, known.extension);
    });
}

} // namespace imageformats
