#include "movie/EncoderCommand.h"

#include "util/plGlobals.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <locale>
#include <sstream>

namespace encoder {

OutputType OutputTypeForExtension(const std::string& extension)
{
    const std::pair<const char*, OutputType> types[] = {
        {"gif", OutputType::Gif}, {"avi", OutputType::Avi}, {"mp4", OutputType::Mp4}, {"wmv", OutputType::Wmv}};
    for (const auto& [name, type] : types) {
        if (pxGlobals::StrCompare(extension, std::string(name)))
            return type;
    }
    return OutputType::Fallback;
}

QString FormatScaleFactor(float factor)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << static_cast<double>(factor);
    return QString::fromStdString(text.str());
}

void MakeSizeEven(int& width, int& height)
{
    // Unsigned arithmetic: INT_MAX, being odd, wraps to INT_MIN instead of overflowing.
    if (height % 2 != 0)
        height = static_cast<int>(static_cast<unsigned>(height) + 1u);
    if (width % 2 != 0)
        width = static_cast<int>(static_cast<unsigned>(width) + 1u);
}

QStringList GifPaletteArgs(const QString& pattern, int frameRate, const QString& palette)
{
    return {"-v", "warning", "-i", pattern, "-vf",
            "fps=" + QString::number(frameRate) + ",scale=-1:-1:flags=lanczos,palettegen", "-y", palette};
}

QStringList GifPaletteUseArgs(const QString& pattern, const QString& palette, float factor, const QString& output)
{
    return {"-v", "warning", "-i", pattern, "-i", palette, "-lavfi",
            "setpts=" + FormatScaleFactor(factor) + "*PTS,scale=-1:-1:flags=lanczos [x]; [x][1:v] paletteuse", "-y",
            output};
}

QStringList AviArgs(const QString& pattern, int frameRate, const QString& output)
{
    return {"-framerate", QString::number(frameRate), "-i", pattern, "-q:v", "2", "-c:v", "msmpeg4v3",
            "-pix_fmt", "yuv420p", output};
}

QStringList WmvArgs(const QString& pattern, int frameRate, const QString& output)
{
    return {"-framerate", QString::number(frameRate), "-i", pattern, "-qscale", "1", "-vcodec", "msmpeg4v3",
            output};
}

QStringList Mp4Args(const QString& pattern, int frameRate, int evenWidth, int evenHeight, const QString& output)
{
    return {"-framerate", QString::number(frameRate), "-i", pattern, "-c:v", "libx264", "-vf",
            QString::asprintf("scale=%d:%d", evenWidth, evenHeight), "-pix_fmt", "yuv420p", output};
}

QStringList FallbackArgs(const QString& pattern, int frameRate, float factor, const QString& output)
{
    return {"-r", QString::number(frameRate), "-i", pattern, "-qscale", "1", "-filter:v",
            "setpts=" + FormatScaleFactor(factor) + "*PTS", output};
}

QString EscapePercent(const QString& path)
{
    QString escaped = path;
    return escaped.replace('%', "%%");
}

QString AsEncoderPath(const QString& path)
{
    if (path.startsWith('/'))
        return path;
    const QString firstSegment = path.section('/', 0, 0);
    if (path.startsWith('-') || firstSegment.contains(':'))
        return "./" + path;
    return path;
}

int EncoderTimeoutMs(const char* text, bool* valid)
{
    *valid = true;
    if (!text)
        return kDefaultTimeoutSeconds * 1000;
    char* end = nullptr;
    errno = 0;
    const long seconds = std::strtol(text, &end, 10);
    const bool wholeNumber = end != text && *end == '\0' && errno == 0 && text[0] >= '0' && text[0] <= '9';
    if (!wholeNumber || seconds > INT_MAX / 1000) {
        *valid = false;
        return kDefaultTimeoutSeconds * 1000;
    }
    return seconds == 0 ? -1 : static_cast<int>(seconds * 1000);
}

} // namespace encoder

namespace encoder {

QString RunFailureReason(const RunOutcome& outcome)
{
    if (!outcome.started)
        return "the encoder could not be started: " + outcome.startError;
    if (outcome.stoppedAtLimit)
        return QString("the encoder was stopped at the time limit of %1 s").arg(outcome.limitMs / 1000);
    if (outcome.crashed)
        return "the encoder was killed by a signal";
    if (outcome.exitCode != 0)
        return QString("the encoder ended with exit code %1").arg(outcome.exitCode);
    if (!outcome.expectedOutput.isEmpty() && !outcome.outputExists)
        return "the encoder ended with code 0 but wrote no output file " + outcome.expectedOutput;
    if (!outcome.expectedOutput.isEmpty() && outcome.outputSize == 0)
        return "the encoder ended with code 0 but left an empty output file " + outcome.expectedOutput;
    if (!outcome.writeError.isEmpty())
        return "the encoder ended with code 0 but could not finish its output: " + outcome.writeError;
    return QString();
}

QString OutputWriteError(const QByteArray& encoderMessages)
{
    for (const char* marker : {"Error writing trailer", "Error closing file"}) {
        const int at = encoderMessages.lastIndexOf(marker);
        if (at < 0)
            continue;
        int end = at;
        while (end < encoderMessages.size() && encoderMessages[end] != '\n' && encoderMessages[end] != '\r')
            ++end;
        return QString::fromUtf8(encoderMessages.mid(at, end - at)).trimmed();
    }
    return QString();
}

} // namespace encoder
