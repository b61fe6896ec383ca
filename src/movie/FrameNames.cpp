#include "movie/FrameNames.h"

#include "movie/EncoderCommand.h"

#include <algorithm>

namespace framenames {

namespace {

QString FileNameOf(const QString& path) { return path.mid(path.lastIndexOf('/') + 1); }

} // namespace

QString PatternExtension(const QString& firstFrame)
{
    const QString name = FileNameOf(firstFrame);
    const int dot = name.lastIndexOf('.');
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    // Only ASCII letters fold, as with the C library's tolower.
    return extension.toLatin1().toLower() == "tif" ? QStringLiteral("tiff") : extension;
}

int StagedWidth(int count) { return QString::number(count).size(); }

int ProductWidth(const QString& lastFrame)
{
    const QString name = FileNameOf(lastFrame);
    const int dot = name.indexOf('.');
    return (dot < 0 ? name.size() : dot) - QString(kProductPrefix).size();
}

QString StagedFramePath(const QString& workFolder, int number, int count, const QString& extension)
{
    return workFolder + "/" + NumberedName(kStagedPrefix, number, StagedWidth(count), extension);
}

QString NumberedName(const QString& prefix, int number, int width, const QString& extension)
{
    return prefix + QString("%1").arg(number, std::max(width, 0), 10, QChar('0')) + "." + extension;
}

QString InputPattern(const QString& workFolder, const QString& prefix, int width, const QString& extension)
{
    return encoder::AsEncoderPath(encoder::EscapePercent(workFolder) + "/" + prefix + "%" + QString::number(width)
                                  + "d." + extension);
}

} // namespace framenames
