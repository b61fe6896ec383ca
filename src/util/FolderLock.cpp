/*
 * Claims a folder by an flock on a file opened there; the lock lasts as long as the descriptor
 * kept in m_fd stays open.
 */
#include "util/FolderLock.h"

#include "util/OwnFile.h"

#include <QFile>

#include <cerrno>

#include <sys/file.h>
#include <unistd.h>

namespace fsutil {

FolderLock::~FolderLock() { Release(); }

void FolderLock::Release()
{
    // Closing drops the lock; the file itself stays in the folder.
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
    fsutil::OwnFile file =
        fsutil::OwnFile::Open(QFile::encodeName(folder + "/" + kFileName), fsutil::OwnFile::Access::ReadWrite, 0644);
    m_refusal = file.refusal();
    if (!file.isOpen()) {
        m_state = m_refusal.isEmpty() ? State::Unavailable : State::Refused;
        return m_state;
    }
    if (::flock(file.fd(), LOCK_EX | LOCK_NB) != 0) {
        m_state = errno == EWOULDBLOCK ? State::InUse : State::Unavailable;
        return m_state;
    }
    // The descriptor moves to m_fd because the lock would end if it were closed on return.
    m_fd = file.release();
    m_state = State::Held;
    return m_state;
}

} // namespace fsutil
