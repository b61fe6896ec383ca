#include "movie/UnreadableFrame.h"

#include "util/ImageFormats.h"
#include "util/MemoryFile.h"

#include <QImageReader>

#include <cstdio>

#include <unistd.h>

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
    MemoryFile m_file{"pellix-reader-messages"};
    int m_saved = -1;
};

} // namespace

std::optional<UnreadableFrame> FirstUnreadableFrame(const QStringList& frames)
{
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    StandardErrorCapture complaints;
    for (const QString& frame : frames) {
        // Formats without a reader here (TIFF without Qt's extra plugins) cannot tell.
        const QStringView extension = imageformats::ExtensionOf(imageformats::FileNameOf(frame));
        if (!readable.contains(imageformats::FoldedExtension(extension).toLatin1()))
            continue;
        QImageReader reader(frame);
        const bool read = !reader.read().isNull();
        const QString complaint = complaints.Take();
        if (!read)
            return UnreadableFrame{frame, complaint.isEmpty() ? reader.errorString()
                                                              : reader.errorString() + " (" + complaint + ")"};
        if (!complaint.isEmpty())
            return UnreadableFrame{frame, complaint};
    }
    return std::nullopt;
}

QSize HeaderSizeOf(const QString& frame)
{
    // Header readers complain on standard error too; what they say is not needed here.
    StandardErrorCapture complaints;
    return QImageReader(frame).size();
}
