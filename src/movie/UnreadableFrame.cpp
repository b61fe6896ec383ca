#include "movie/UnreadableFrame.h"

#include "util/ImageFormats.h"
#include "util/MemoryFile.h"

#include <QFile>
#include <QImageReader>

#include <cstdio>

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

// Whether Qt has a reader for the frame's format, by its extension: formats
// without one here (TIFF without Qt's extra plugins) cannot tell.
bool HasReaderFor(const QString& frame)
{
    static const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    const QStringView extension = imageformats::ExtensionOf(imageformats::FileNameOf(frame));
    return readable.contains(imageformats::FoldedExtension(extension).toLatin1());
}

// Whether pixels of the format a header names have alpha. Asked only of a
// header that was read (Qt's JPEG reader answers with a format it never set
// when the header could not be read); a value out of range is no format.
bool HasAlpha(QImage::Format format)
{
    return format > QImage::Format_Invalid && format < QImage::NImageFormats
        && QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::UsesAlpha;
}

} // namespace

std::optional<UnreadableFrame> FirstUnreadableFrame(const QStringList& frames)
{
    StandardErrorCapture complaints;
    for (const QString& frame : frames) {
        if (!HasReaderFor(frame))
            continue;
        QImageReader reader(frame);
        const bool read = !reader.read().isNull();
        const QString complaint = complaints.Take();
        if (!read)
            return UnreadableFrame{
                frame, complaint.isEmpty() ? reader.errorString() : reader.errorString() + " (" + complaint + ")"};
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
    QImageReader reader(frame);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid())
        return FrameLook();
    const QImageIOHandler::Transformations turn = reader.transformation();
    const bool turned = turn.testFlag(QImageIOHandler::TransformationRotate90);
    return FrameLook{turned ? stored.transposed() : stored, HasAlpha(reader.imageFormat()), int(turn)};
}

framechecks::FrameContent ContentOf(const QString& frame)
{
    framechecks::FrameContent content;
    content.checkable = HasReaderFor(frame);
    if (!content.checkable)
        return content;
    StandardErrorCapture complaints;
    QImageReader reader(frame);
    reader.setDecideFormatFromContent(true);
    content.format = QString::fromLatin1(reader.format());
    QFile file(frame);
    if (file.open(QIODevice::ReadOnly))
        content.head = file.read(64);
    return content;
}

} // namespace framereading
