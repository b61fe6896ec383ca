#include "movie/FrameChecks.h"

#include "movie/FrameNames.h"
#include "util/ImageFormats.h"

namespace framechecks {

namespace {

// The number in a product frame's name: the digits between the prefix and the
// name's first "."; nullopt when the name is not made that way.
std::optional<int> ProductNumber(const QString& frame)
{
    const QString name = frame.mid(frame.lastIndexOf('/') + 1);
    const QString prefix = framenames::kProductPrefix;
    if (!name.startsWith(prefix))
        return std::nullopt;
    const int dot = name.indexOf('.', prefix.size());
    const QString digits = name.mid(prefix.size(), dot < 0 ? -1 : dot - prefix.size());
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    bool inRange = false;
    const int number = digits.toInt(&inRange);
    return inRange ? std::optional<int>(number) : std::nullopt;
}

} // namespace

std::optional<FormatMismatch> FirstFrameOfAnotherFormat(const QStringList& frames)
{
    if (frames.isEmpty())
        return std::nullopt;
    const QString firstFormat = imageformats::FormatOfFile(frames.first());
    for (const QString& frame : frames) {
        const QString format = imageformats::FormatOfFile(frame);
        if (format != firstFormat)
            return FormatMismatch{frame, format, firstFormat};
    }
    return std::nullopt;
}

QString FormatMismatchText(const FormatMismatch& mismatch)
{
    return QString("frame %1 is %2, but the series starts with %3 frames: the encoder reads one format per series")
        .arg(mismatch.frame, mismatch.format, mismatch.firstFormat);
}

QString ProductFrameProblem(const QStringList& frames, const QString& workFolder, int width,
                            const QString& extension, const Identify& identify)
{
    const auto readPath = [&](int number) {
        return workFolder + "/" + framenames::NumberedName(framenames::kProductPrefix, number, width, extension);
    };
    if (width < 1)
        return "frame " + frames.last() + " has no number after " + framenames::kProductPrefix;

    int expected = -1;
    for (const QString& frame : frames) {
        const std::optional<int> number = ProductNumber(frame);
        if (!number)
            return "frame " + frame + " is not named " + framenames::kProductPrefix + " and a number";
        if (expected < 0 && *number > kLastStartNumber)
            return QString("frame %1 comes first, but the encoder looks for the first frame among the numbers 0 to %2")
                .arg(frame)
                .arg(kLastStartNumber);
        if (expected >= 0 && *number > expected)
            return "frame " + readPath(expected) + " is missing";
        if (expected >= 0 && *number < expected)
            return QString("frame %1 repeats the number %2").arg(frame).arg(*number);
        const QString read = readPath(*number);
        if (frame.mid(frame.lastIndexOf('/') + 1) != read.mid(read.lastIndexOf('/') + 1))
            return "frame " + frame + " is not named as the input pattern reads it: " + read;
        const std::optional<fsutil::FileState> found = identify(frame);
        const std::optional<fsutil::FileState> readFile = identify(read);
        if (!found || !readFile || !fsutil::SameFile(*found, *readFile))
            return "frame " + frame + " is not the file the encoder reads: " + read;
        expected = *number + 1;
    }

    // Files under the pattern before the first frame or after the last would be read too.
    const int first = *ProductNumber(frames.first());
    for (int number = 0; number < first; ++number) {
        if (identify(readPath(number)))
            return "frame " + readPath(number) + " would be read before the first frame found";
    }
    if (identify(readPath(expected)))
        return "frame " + readPath(expected) + " would be read after the last frame found";
    return QString();
}

} // namespace framechecks
