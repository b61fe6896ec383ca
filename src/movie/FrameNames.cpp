#include "movie/FrameNames.h"

#include "movie/EncoderCommand.h"
#include "util/plGlobals.h"

#include <string>

namespace framenames {

namespace {

std::wstring TiffForTif(const std::wstring& extension)
{
    return pxGlobals::StrCompare(extension, std::wstring(L"tif")) ? std::wstring(L"tiff") : extension;
}

} // namespace

QString StagedExtension(const QString& sourcePath)
{
    return pxGlobals::FromWide(TiffForTif(pxGlobals::GetFileExtn(pxGlobals::ToWide(sourcePath))));
}

QString StagedFramePath(const QString& workFolder, int number, int count, const QString& sourcePath)
{
    const int width = QString::number(count).size();
    return workFolder + "/" + kStagedPrefix + QString("%1").arg(number, width, 10, QChar('0')) + "."
        + StagedExtension(sourcePath);
}

QString InputPattern(const QString& workFolder, bool productImages, const QString& firstFrame,
                     const QString& lastFrame)
{
    const QString prefix = productImages ? kProductPrefix : kStagedPrefix;
    const std::wstring extension = TiffForTif(pxGlobals::GetFileExtn(pxGlobals::ToWide(firstFrame)));

    const QString lastName = pxGlobals::FromWide(pxGlobals::GetFileNameWithExtn(pxGlobals::ToWide(lastFrame)));
    const QString lastStem = lastName.left(lastName.indexOf('.') < 0 ? lastName.size() : lastName.indexOf('.'));
    const int width = lastStem.size() - prefix.size();

    const std::string narrowExtension = pxGlobals::decodeString1(extension, 1252);
    const QString pattern = encoder::EscapePercent(workFolder) + "/" + prefix + "%" + QString::number(width) + "d."
        + QString::fromLatin1(narrowExtension.data(), static_cast<int>(narrowExtension.size()));
    return encoder::AsEncoderPath(pattern);
}

} // namespace framenames
