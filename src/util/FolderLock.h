#pragma once

#include <QString>

namespace fsutil {

// An advisory lock on a hidden file in a folder, held until the object goes
// away (or the process ends). Two runs of the tool on one working folder
// would otherwise stage, sweep and delete each other's temporary files.
class FolderLock {
public:
    enum class State { NotTried, Held, InUse, Unavailable, Refused };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Tries once, without waiting. Unavailable: the lock file cannot be made
    // (a missing or read-only folder), so no other run can work there either.
    // Refused: something other than a regular file stands under its name (a
    // link, a FIFO, a folder); refusal() says what.
    State Acquire(const QString& folder);
    const QString& refusal() const { return m_refusal; }
    // Lets go of a lock held; a later Acquire may take it again.
    void Release();

    static constexpr const char* kFileName = ".PellixAnimationConsole.lock";

private:
    int m_fd = -1;
    State m_state = State::NotTried;
    QString m_refusal;
};

} // namespace fsutil
