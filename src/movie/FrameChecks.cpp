#include "movie/FrameChecks.h"

#include "movie/FrameNames.h"
#include "util/ImageFormats.h"
#include "util/NameEncoding.h"

namespace framechecks {

namespace {

using imageformats::FileNameOf;

// A product frame's name taken apart without copying: the digits between
// the prefix and the name's first ".", and what follows that dot.
struct ProductName {
    QStringView digits;
    QStringView extension;
    int number = 0;
};

std::optional<ProductName> ReadProductName(QStringView name)
{
    static const QString prefix = QString::fromLatin1(framenames::kProductPrefix);
    const std::optional<framenames::NumberedNameParts> parts = framenames::SplitNumberedName(name, prefix);
    if (!parts)
        return std::nullopt;
    ProductName read;
    read.digits = parts->number;
    read.extension = parts->extension;
    const std::optional<int> number = framenames::NumberOf(read.digits);
    if (!number)
        return std::nullopt;
    read.number = *number;
    return read;
}

// Whether the name is the one the pattern gives its number: the number
// zero-padded to the width (longer numbers as they are), and the extension.
bool NamedAsThePatternReadsIt(const ProductName& name, int width, const QString& extension)
{
    const qsizetype digits = name.digits.size();
    const bool padded = digits == width || (digits > width && name.digits.front() != QLatin1Char('0'));
    return padded && name.extension == QStringView(extension);
}

// The folder part of a path as the file system reads it: "." without a "/".
QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QString(".") : slash == 0 ? QString("/") : path.left(slash);
}

// Whether the path's file name is `name` in any letter case; most paths are
// told apart by their length alone, which matters over many thousand frames.
bool NamedAs(const QString& path, const QString& name)
{
    const qsizetype cut = path.size() - name.size();
    if (cut < 0 || (cut > 0 && path.at(cut - 1) != QLatin1Char('/')))
        return false;
    return QStringView(path).mid(cut).compare(name, Qt::CaseInsensitive) == 0;
}

bool SameFileAt(const std::optional<fsutil::FileState>& file, const QString& path, const Identify& identify)
{
    if (!file || path.isEmpty())
        return false;
    const std::optional<fsutil::FileState> other = identify(path);
    return other && fsutil::SameFile(*file, *other);
}

} // namespace

std::optional<SizeMismatch> FirstFrameOfAnotherSize(const QStringList& frames, const SizeOf& sizeOf)
{
    QSize first;
    for (const QString& frame : frames) {
        const QSize size = sizeOf(frame);
        if (!size.isValid())
            continue;
        if (!first.isValid())
            first = size;
        else if (size != first)
            return SizeMismatch{frame, size, first};
    }
    return std::nullopt;
}

QString SizeMismatchText(const SizeMismatch& mismatch)
{
    const auto text = [](const QSize& size) { return QString("%1x%2").arg(size.width()).arg(size.height()); };
    return "frame " + mismatch.frame + " is " + text(mismatch.size) + ", but the series starts with "
        + text(mismatch.firstSize) + " frames: a GIF needs frames of one size";
}

std::optional<QString> FirstFrameTurnedOtherwise(const QStringList& frames, const TurnOf& turnOf)
{
    int before = 0;
    for (int i = 0; i < frames.size(); ++i) {
        const int turn = turnOf(frames[i]);
        if (i > 0 && turn != before)
            return frames[i];
        before = turn;
    }
    return std::nullopt;
}

QString TurnChangeText(const QString& frame)
{
    return "frame " + frame
        + " has another orientation tag than the frame before it: ffmpeg 5.1 builds its filters anew at such a frame, "
          "and this output type loses its palette or a frame there (turn the photos upright first, e.g. exiftran -ai)";
}

namespace {

// Qt's name for a format, in the tool's spelling: the extension table's for
// the frames' formats ("jpg" → "JPEG"), Qt's own in capitals for the others.
QString FormatOfContent(const QString& readerFormat)
{
    const QString known = imageformats::FormatOfExtension(readerFormat);
    return known.isEmpty() ? readerFormat.toUpper() : known;
}

// Text as a person would write it: printable ASCII, tabs and line ends, or UTF-8 letters.
bool LooksLikeText(const QByteArray& head)
{
    for (const char c : head) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
        if (byte == 0x7f)
            return false;
    }
    return true;
}

QString WhatItHolds(const FrameContent& content)
{
    if (!content.format.isEmpty())
        return content.format + " data";
    if (content.head.isEmpty())
        return "nothing (the file is empty)";
    if (LooksLikeText(content.head)) {
        const QString firstLine = QString::fromUtf8(content.head).section('\n', 0, 0).trimmed().left(40);
        return "text (\"" + firstLine + "\")";
    }
    return "data no image reader here knows";
}

} // namespace

std::optional<ContentMismatch> FirstFrameNotItsFormat(const QStringList& frames, const ContentOf& contentOf)
{
    for (const QString& frame : frames) {
        const FrameContent content = contentOf(frame);
        if (!content.checkable)
            continue;
        const QString named = imageformats::FormatOfFile(frame);
        const QString holds = FormatOfContent(content.format);
        if (holds != named)
            return ContentMismatch{frame, named, WhatItHolds({true, holds, content.head})};
    }
    return std::nullopt;
}

QString ContentMismatchText(const ContentMismatch& mismatch)
{
    return "frame " + mismatch.frame + " is not a " + mismatch.named + " image: it holds " + mismatch.holds;
}

std::optional<FormatMismatch> FirstFrameOfAnotherFormat(const QStringList& frames)
{
    if (frames.isEmpty())
        return std::nullopt;
    const QStringView firstExtension = imageformats::ExtensionOf(FileNameOf(frames.first()));
    const char* firstFormat = imageformats::FormatNameOf(firstExtension);
    for (const QString& frame : frames) {
        // Most series spell every extension alike: the table is asked only when one differs.
        const QStringView extension = imageformats::ExtensionOf(FileNameOf(frame));
        if (extension != firstExtension && imageformats::FormatNameOf(extension) != firstFormat)
            return FormatMismatch{frame, imageformats::FormatOfFile(frame), imageformats::FormatOfFile(frames.first())};
    }
    return std::nullopt;
}

QString FormatMismatchText(const FormatMismatch& mismatch)
{
    return QString("frame %1 is %2, but the series starts with %3 frames: the encoder reads one format per series")
        .arg(mismatch.frame, mismatch.format, mismatch.firstFormat);
}

QString UnreadableNamesText(const QString& folder, const QByteArrayList& names)
{
    const bool one = names.size() == 1;
    return QString("%1 image %2 in %3 %4 not valid %5 (%6%7), so the tool cannot open %8; rename %9 to %5, for "
                   "example with convmv -f latin1 -t utf8 --notest")
        .arg(QString::number(names.size()), one ? "name" : "names", folder, one ? "is" : "are",
             nameencoding::FileNameEncoding(), one ? "" : "for example ", nameencoding::QuotedBytes(names.first()),
             one ? "that file" : "those files", one ? "it" : "them");
}

QString ProductFrameProblem(const QStringList& frames, const QString& workFolder, int width, const QString& extension,
                            const Identify& identify)
{
    const auto readPath = [&](int number) {
        return workFolder + "/" + framenames::NumberedName(framenames::kProductPrefix, number, width, extension);
    };
    if (width < 1)
        return "frame " + frames.last() + " has no number after " + framenames::kProductPrefix;

    // Frames found in the working folder itself (under any spelling of it) are
    // the files the pattern names as soon as their names are right; frames
    // elsewhere are compared file by file.
    const QString framesFolder = frames.first().left(frames.first().lastIndexOf('/'));
    const std::optional<fsutil::FileState> framesFolderState = identify(framesFolder);
    const std::optional<fsutil::FileState> workFolderState = identify(workFolder);
    const bool inWorkFolder =
        framesFolderState && workFolderState && fsutil::SameFile(*framesFolderState, *workFolderState);

    int expected = -1;
    for (const QString& frame : frames) {
        const std::optional<ProductName> name = ReadProductName(FileNameOf(frame));
        if (!name)
            return "frame " + frame + " is not named " + framenames::kProductPrefix + " and a number";
        if (expected < 0 && name->number > kLastStartNumber)
            return QString("frame %1 comes first, but the encoder looks for the first frame among the numbers 0 to %2")
                .arg(frame)
                .arg(kLastStartNumber);
        if (expected >= 0 && name->number > expected)
            return "frame " + readPath(expected) + " is missing";
        if (expected >= 0 && name->number < expected)
            return QString("frame %1 repeats the number %2").arg(frame).arg(name->number);
        if (!NamedAsThePatternReadsIt(*name, width, extension))
            return "frame " + frame + " is not named as the input pattern reads it: " + readPath(name->number);
        if (!inWorkFolder) {
            const std::optional<fsutil::FileState> found = identify(frame);
            const std::optional<fsutil::FileState> readFile = identify(readPath(name->number));
            if (!found || !readFile || !fsutil::SameFile(*found, *readFile))
                return "frame " + frame + " is not the file the encoder reads: " + readPath(name->number);
        }
        expected = name->number + 1;
    }

    // Files under the pattern before the first frame or after the last would be read too.
    const int first = ReadProductName(FileNameOf(frames.first()))->number;
    for (int number = 0; number < first; ++number) {
        if (identify(readPath(number)))
            return "frame " + readPath(number) + " would be read before the first frame found";
    }
    if (identify(readPath(expected)))
        return "frame " + readPath(expected) + " would be read after the last frame found";
    return QString();
}

std::optional<KeptFile> KeptFileAtOutput(const QString& output, const QStringList& frames,
                                         const QList<KeptFile>& ownFiles, const Identify& identify,
                                         const Resolve& resolve)
{
    const std::optional<fsutil::FileState> written = identify(output);
    if (!written) {
        const std::optional<fsutil::FileState> folder = identify(FolderOf(output));
        for (const KeptFile& own : ownFiles) {
            if (!own.path.isEmpty() && FileNameOf(own.path) == FileNameOf(output)
                && SameFileAt(folder, FolderOf(own.path), identify))
                return own;
        }
        return std::nullopt;
    }
    for (const KeptFile& own : ownFiles) {
        if (SameFileAt(written, own.path, identify))
            return own;
    }
    // A file of one name can only be the frame of that name; without it, every frame is compared.
    const QString realName = written->links <= 1 ? FileNameOf(resolve(output)).toString() : QString();
    for (const QString& frame : frames) {
        if (!realName.isEmpty() && !NamedAs(frame, realName))
            continue;
        if (SameFileAt(written, frame, identify))
            return KeptFile{frame, "the frame"};
    }
    return std::nullopt;
}

QString OutputOverwritesText(const QString& output, const KeptFile& kept)
{
    return "the output " + output + " is " + kept.role + " " + kept.path + ", which the movie would overwrite";
}

} // namespace framechecks
