/*
 * Builds the numbered file names and the printf-style pattern through which the encoder finds a
 * series, and takes such names apart again. InputFormatOf settles the width and extension from the
 * frame list and passes both to InputPattern, while StagedFramePath spells out a single file
 * through NumberedName. Both sides must use the same prefix, width and extension, or the pattern
 * names files that are not there.
 */
#include "movie/FrameNames.h"

#include "movie/EncoderPaths.h"
#include "util/ImageFormats.h"
#include "util/NumberText.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace framenames {

QString PatternExtension(const QString& firstFrame)
{
    const QStringView extension = imageformats::ExtensionOf(imageformats::FileNameOf(firstFrame));
    return imageformats::SameExtension(extension, "tif") ? QStringLiteral("tiff") : extension.toString();
}

std::optional<NumberedNameParts> SplitNumberedName(QStringView name, QStringView prefix)
{
    if (!name.startsWith(prefix))
        return std::nullopt;
    const qsizetype dot = name.indexOf(QLatin1Char('.'), prefix.size());
    // Both parts are views into `name`, whose characters must outlive them.
    NumberedNameParts parts;
    parts.number = name.mid(prefix.size(), dot < 0 ? -1 : dot - prefix.size());
    parts.extension = dot < 0 ? QStringView() : name.mid(dot + 1);
    return parts;
}

std::optional<int> NumberOf(QStringView digits)
{
    numbertext::WholeNumberRules number;
    number.lowest = 0;
    number.highest = INT_MAX;
    const std::optional<long long> read = numbertext::ReadWholeNumber(digits.toLatin1().toStdString(), number);
    return read ? std::optional<int>(static_cast<int>(*read)) : std::nullopt;
}

int StagedWidth(int count) { return QString::number(count).size(); }

int ProductWidth(const QString& lastFrame)
{
    const QStringView name = imageformats::FileNameOf(lastFrame);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // "_pltImgTemp_0042.png" has its first dot at 16 and the prefix takes 12, which leaves a width
    // of 4.
    return int(dot < 0 ? name.size() : dot) - int(std::strlen(kProductPrefix));
}

QString StagedFramePath(const QString& workFolder, int number, int count, const QString& extension)
{
    return workFolder + "/" + NumberedName(kStagedPrefix, number, StagedWidth(count), extension);
}

QString NumberedName(const QString& prefix, int number, int width, const QString& extension)
{
    // ProductWidth can give a negative width, which arg would take as left alignment.
    return prefix + QString("%1").arg(number, std::max(width, 0), 10, QChar('0')) + "." + extension;
}

QString InputPattern(const QString& workFolder, const QString& prefix, int width, const QString& extension)
{
    // Only the folder is escaped, before the pattern's own "%" is added, because doubling that one
    // would leave no number conversion.
    return encoder::AsEncoderPath(encoder::EscapePercent(workFolder) + "/" + prefix + "%" + QString::number(width)
                                  + "d." + extension);
}

InputFormat InputFormatOf(const QStringList& frames, const QString& workFolder, bool productFrames)
{
    InputFormat format;
    // first() and last() below need at least one frame.
    if (frames.isEmpty())
        return format;
    format.width = productFrames ? ProductWidth(frames.last()) : StagedWidth(frames.size());
    format.extension = PatternExtension(frames.first());
    format.pattern =
        InputPattern(workFolder, productFrames ? kProductPrefix : kStagedPrefix, format.width, format.extension);
    return format;
}

} // namespace framenames
