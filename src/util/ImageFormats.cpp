#include "util/ImageFormats.h"

#include <algorithm>
#include <iterator>

namespace imageformats {
namespace {

const ImageExtension kExtensions[] = {
    {"jpg", "JPEG"}, {"jpeg", "JPEG"}, {"tif", "TIFF"}, {"tiff", "TIFF"},
    {"bmp", "BMP"},  {"png", "PNG"},   {"gif", "GIF"},
};

// Folds only A-Z, so that look-alike letters such as U+0130 never match.
bool EqualsFoldingAscii(QStringView text, const char* lower)
{
    int i = 0;
    for (; lower[i] != '\0'; ++i) {
        if (i >= text.size())
            return false;
        char16_t c = text[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        if (c != char16_t(lower[i]))
            return false;
    }
    return i == text.size();
}

} // namespace

const ImageExtension* begin() { return std::begin(kExtensions); }
const ImageExtension* end() { return std::end(kExtensions); }

QStringView ExtensionOf(QStringView fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QStringView() : fileName.mid(dot + 1);
}

QString FormatOfExtension(QStringView extension)
{
    const auto found = std::find_if(begin(), end(), [extension](const ImageExtension& known) {
        return EqualsFoldingAscii(extension, known.extension);
    });
    return found == end() ? QString() : QString::fromLatin1(found->format);
}

QString FormatOfFile(const QString& path)
{
    const QStringView name = QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return FormatOfExtension(ExtensionOf(name));
}

} // namespace imageformats
