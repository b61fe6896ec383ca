#pragma once

#include <QByteArray>
#include <QString>

namespace fsutil {

// An anonymous file in memory that a path reaches while the object lives:
// small captures (a child's answer) that must never be left on disk, not
// even when the process is killed.
class MemoryFile {
public:
    explicit MemoryFile(const char* name);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    bool isValid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // "/proc/self/fd/N": opening it opens this file.
    QString path() const;
    // Everything written to it so far, up to `limit` bytes.
    QByteArray ReadAll(qint64 limit = 1 << 20) const;
    // Empties it; writes through any descriptor start again at the beginning.
    void Clear();

private:
    int m_fd = -1;
};

} // namespace fsutil
