/*
 * Owns one memfd descriptor from constructor to destructor; a failed creation leaves it at -1,
 * which reading and clearing check before touching the file.
 */
#include "util/MemoryFile.h"

#include <algorithm>

#include <sys/mman.h>
#include <unistd.h>

namespace fsutil {

MemoryFile::MemoryFile(const char* name)
    : m_fd(::memfd_create(name, MFD_CLOEXEC))
{
}

MemoryFile::~MemoryFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString MemoryFile::path() const { return QString("/proc/self/fd/%1").arg(m_fd); }

QByteArray MemoryFile::ReadAll(qint64 limit) const
{
    if (m_fd < 0)
        return QByteArray();
    const off_t size = ::lseek(m_fd, 0, SEEK_END);
    QByteArray bytes(static_cast<int>(std::clamp<qint64>(size, 0, limit)), '\0');
    // Reads from offset 0 without moving the file position, which the lseek above has left at the
    // end.
    const ssize_t got = ::pread(m_fd, bytes.data(), static_cast<size_t>(bytes.size()), 0);
    bytes.truncate(got > 0 ? static_cast<int>(got) : 0);
    return bytes;
}

void MemoryFile::Clear()
{
    if (m_fd >= 0 && ::ftruncate(m_fd, 0) == 0)
        ::lseek(m_fd, 0, SEEK_SET);
}

} // namespace fsutil
