#include "util/OwnFile.h"

#include "util/FileState.h"

#include <QFile>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fsutil {

namespace {

int OpenFlags(OwnFile::Access access)
{
    // O_NOFOLLOW refuses a link as the last part of the path, O_NONBLOCK keeps
    // a FIFO or a device from holding the open up; the type is checked after.
    const int never = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const int always = O_CREAT | never;
    switch (access) {
    case OwnFile::Access::Read: return never | O_RDONLY;
    case OwnFile::Access::Append: return always | O_WRONLY | O_APPEND;
    case OwnFile::Access::Truncate: return always | O_WRONLY;
    case OwnFile::Access::ReadWrite: return always | O_RDWR;
    }
    return always | O_RDONLY;
}

} // namespace

QString KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return "a regular file";
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

QString NotARegularFileText(const QString& path, mode_t mode)
{
    return path + " is " + KindOf(mode) + ", not a regular file";
}

OwnFile OwnFile::Open(const QByteArray& name, Access access, mode_t mode)
{
    const QString path = QFile::decodeName(name);
    OwnFile file;
    const int fd = ::open(name.constData(), OpenFlags(access), mode);
    if (fd < 0) {
        const int error = errno;
        // A link (ELOOP), a folder (EISDIR), a FIFO without a reader (ENXIO): say what stands there.
        struct stat entry;
        if (::lstat(name.constData(), &entry) == 0 && !S_ISREG(entry.st_mode))
            file.Refuse(path, entry.st_mode);
        else
            file.m_error = SystemReason(error);
        return file;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        file.Refuse(path, opened.st_mode);
        ::close(fd);
        return file;
    }
    // Only the open had to be kept from waiting; writes to a regular file go on as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (access == Access::Truncate && ::ftruncate(fd, 0) != 0) {
        file.m_error = SystemReason(errno);
        ::close(fd);
        return file;
    }
    file.m_fd = fd;
    return file;
}

OwnFile::~OwnFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

OwnFile::OwnFile(OwnFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_refusal(std::move(other.m_refusal))
    , m_refusedKind(std::move(other.m_refusedKind))
    , m_error(std::move(other.m_error))
{
}

OwnFile& OwnFile::operator=(OwnFile&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_refusal = std::move(other.m_refusal);
        m_refusedKind = std::move(other.m_refusedKind);
        m_error = std::move(other.m_error);
    }
    return *this;
}

void OwnFile::Refuse(const QString& path, mode_t mode)
{
    m_refusal = NotARegularFileText(path, mode);
    m_refusedKind = KindOf(mode);
}

QString OwnFile::path() const { return QString("/proc/self/fd/%1").arg(m_fd); }

int OwnFile::release() { return std::exchange(m_fd, -1); }

QString ClearForWriting(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat entry;
    if (::lstat(name.constData(), &entry) != 0)
        return QString();
    if (!S_ISREG(entry.st_mode))
        return NotARegularFileText(path, entry.st_mode);
    // One that cannot be removed is written over in place, as before: it is a regular file.
    ::unlink(name.constData());
    return QString();
}

} // namespace fsutil
