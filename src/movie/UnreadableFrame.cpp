#include "movie/UnreadableFrame.h"

#include "util/ImageFormats.h"
#include "util/MemoryFile.h"
#include "util/OwnFile.h"

#include <QFile>
#include <QImageReader>

#include <climits>
#include <cstdio>
#include <memory>

#include <unistd.h>

namespace framereading {

namespace {

// Standard error goes to an anonymous in-memory file while the object
// lives: image libraries (libpng) write their complaints there themselves.
class StandardErrorCapture {
public:
    StandardErrorCapture()
    {
        std::fflush(stderr);
        m_saved = m_file.isValid() ? ::dup(STDERR_FILENO) : -1;
        if (m_saved >= 0 && ::dup2(m_file.fd(), STDERR_FILENO) < 0) {
            ::close(m_saved);
            m_saved = -1;
        }
    }
    ~StandardErrorCapture()
    {
        std::fflush(stderr);
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
        }
    }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // What was written since the last call.
    QString Take()
    {
        if (m_saved < 0)
            return QString();
        std::fflush(stderr);
        const QByteArray text = m_file.ReadAll(4096);
        m_file.Clear();
        return QString::fromLocal8Bit(text).simplified();
    }

private:
    fsutil::MemoryFile m_file{"pellix-reader-messages"};
    int m_saved = -1;
};

// The image reader's key for the format the frame's extension names ("png", "jpg").
QByteArray FormatKeyOf(const QString& frame)
{
    return imageformats::FoldedExtension(imageformats::ExtensionOf(imageformats::FileNameOf(frame))).toLatin1();
}

// Whether Qt has a reader for the frame's format, by its extension: formats
// without one here (TIFF without Qt's extra plugins) cannot tell.
bool HasReaderFor(const QString& frame)
{
    static const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    return readable.contains(FormatKeyOf(frame));
}

// A frame opened to be read again, the way the tool opens its own files: never
// through a link, never waiting (a FIFO put in its place after the scan),
// and only when it is a regular file; or why it could not be.
struct OpenedFrame {
    std::unique_ptr<QFile> file;
    QString problem;
};

OpenedFrame OpenFrame(const QString& frame)
{
    fsutil::OwnFile opened = fsutil::OwnFile::Open(QFile::encodeName(frame), fsutil::OwnFile::Access::Read);
    if (!opened.isOpen())
        return {nullptr,
                opened.refusedKind().isEmpty() ? opened.error()
                                               : "it is " + opened.refusedKind() + ", not a regular file"};
    auto file = std::make_unique<QFile>();
    if (!file->open(opened.release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return {nullptr, file->errorString()};
    return {std::move(file), QString()};
}

// The reader on an opened frame, told the format its extension names, as a
// reader on the frame's path would be.
std::unique_ptr<QImageReader> ReaderOf(const OpenedFrame& opened, const QString& frame)
{
    return std::make_unique<QImageReader>(opened.file.get(), FormatKeyOf(frame));
}

} // namespace

bool EncoderTakesSize(const QSize& size)
{
    // ffmpeg refuses a picture unless (width + 128) x (height + 128) stays below INT_MAX / 8.
    const qint64 limit = INT_MAX / 8;
    return size.width() > 0 && size.height() > 0 && qint64(size.width() + 128) * (size.height() + 128) < limit;
}

bool WithinDecodingBudget(const QSize& size)
{
    return size.width() <= kLargestDecodedSide && size.height() <= kLargestDecodedSide
        && qint64(size.width()) * size.height() * 4 <= kLargestDecodedBytes;
}

QString TooLargeText(const QSize& size)
{
    return QString("it is %1x%2 pixels, more than the encoder takes").arg(size.width()).arg(size.height());
}

std::optional<UnreadableFrame> FirstUnreadableFrame(const QStringList& frames)
{
    StandardErrorCapture complaints;
    for (const QString& frame : frames) {
        if (!HasReaderFor(frame))
            continue;
        const OpenedFrame opened = OpenFrame(frame);
        if (!opened.file)
            return UnreadableFrame{frame, opened.problem};
        const std::unique_ptr<QImageReader> reader = ReaderOf(opened, frame);
        // The header tells the size: a frame the encoder refuses is named
        // without decoding it, and a very large one is never decoded here.
        const QSize size = reader->size();
        complaints.Take();
        if (size.isValid() && !EncoderTakesSize(size))
            return UnreadableFrame{frame, TooLargeText(size)};
        if (size.isValid() && !WithinDecodingBudget(size))
            continue;
        const bool read = !reader->read().isNull();
        const QString complaint = complaints.Take();
        if (!read)
            return UnreadableFrame{
                frame, complaint.isEmpty() ? reader->errorString() : reader->errorString() + " (" + complaint + ")"};
        if (!complaint.isEmpty())
            return UnreadableFrame{frame, complaint};
    }
    return std::nullopt;
}

QSize ShownSizeOf(const QString& frame) { return LookOf(frame).shown; }

FrameLook LookOf(const QString& frame)
{
    // Header readers complain on standard error too; what they say is not needed here.
    StandardErrorCapture complaints;
    const OpenedFrame opened = OpenFrame(frame);
    if (!opened.file)
        return FrameLook();
    const std::unique_ptr<QImageReader> reader = ReaderOf(opened, frame);
    reader->setAutoTransform(true);
    const QSize stored = reader->size();
    if (!stored.isValid())
        return FrameLook();
    const QImageIOHandler::Transformations turn = reader->transformation();
    const bool turned = turn.testFlag(QImageIOHandler::TransformationRotate90);
    const QImage::Format format = reader->imageFormat();
    const bool alpha = format > QImage::Format_Invalid && format < QImage::NImageFormats
        && QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::UsesAlpha;
    return FrameLook{turned ? stored.transposed() : stored, alpha, int(turn)};
}

framechecks::FrameContent ContentOf(const QString& frame)
{
    framechecks::FrameContent content;
    content.checkable = HasReaderFor(frame);
    if (!content.checkable)
        return content;
    StandardErrorCapture complaints;
    const OpenedFrame opened = OpenFrame(frame);
    // A frame that cannot be opened as a regular file is named by the reading that follows.
    content.checkable = opened.file != nullptr;
    if (!content.checkable)
        return content;
    QImageReader reader(opened.file.get());
    reader.setDecideFormatFromContent(true);
    content.format = QString::fromLatin1(reader.format());
    if (opened.file->seek(0))
        content.head = opened.file->read(64);
    return content;
}

} // namespace framereading
