#include "util/FolderLock.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FolderLock::~FolderLock() { Release(); }

void FolderLock::Release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (m_state == State::Held)
        m_state = State::NotTried;
}

FolderLock::State FolderLock::Acquire(const QString& folder)
{
    if (m_state == State::Held)
        return m_state;
    const QByteArray path = QFile::encodeName(folder + "/" + kFileName);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        m_state = State::Unavailable;
        return m_state;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_state = errno == EWOULDBLOCK ? State::InUse : State::Unavailable;
        ::close(fd);
        return m_state;
    }
    m_fd = fd;
    m_state = State::Held;
    return m_state;
}
