#include "movie/UnreadableFrame.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cstdio>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Standard error goes to an anonymous in-memory file while the object
// lives: image libraries (libpng) write their complaints there themselves.
class StandardErrorCapture {
public:
    StandardErrorCapture()
    {
        std::fflush(stderr);
        m_file = ::memfd_create("pellix-reader-messages", MFD_CLOEXEC);
        m_saved = m_file >= 0 ? ::dup(STDERR_FILENO) : -1;
        if (m_saved < 0 || ::dup2(m_file, STDERR_FILENO) < 0) {
            Release();
        }
    }
    ~StandardErrorCapture()
    {
        std::fflush(stderr);
        if (m_saved >= 0)
            ::dup2(m_saved, STDERR_FILENO);
        Release();
    }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // What was written since the last call.
    QString Take()
    {
        std::fflush(stderr);
        if (m_file < 0)
            return QString();
        QByteArray text(static_cast<int>(std::min<off_t>(::lseek(m_file, 0, SEEK_END), 4096)), '\0');
        const ssize_t got = ::pread(m_file, text.data(), static_cast<size_t>(text.size()), 0);
        text.truncate(got > 0 ? static_cast<int>(got) : 0);
        if (::ftruncate(m_file, 0) == 0)
            ::lseek(m_file, 0, SEEK_SET);
        return QString::fromLocal8Bit(text).simplified();
    }

private:
    void Release()
    {
        for (int* fd : {&m_file, &m_saved}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }
    int m_file = -1;
    int m_saved = -1;
};

} // namespace

std::optional<UnreadableFrame> FirstUnreadableFrame(const QStringList& frames)
{
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    StandardErrorCapture complaints;
    for (const QString& frame : frames) {
        // Formats without a reader here (TIFF without Qt's extra plugins) cannot tell.
        if (!readable.contains(QFileInfo(frame).suffix().toLower().toLatin1()))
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
