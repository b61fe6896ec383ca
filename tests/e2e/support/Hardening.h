#pragma once

// Fixtures of the hardening suites: runs as an unprivileged user, and a small
// tmpfs mounted for the length of a test.

#include "support/E2eSupport.h"

#include <QString>
#include <QStringList>

namespace e2e {

// Runs where permissions must count. As root (who ignores them) the program
// runs as user nobody through setpriv; otherwise it runs as the caller.
bool RunsAsNobody();
// Empty when `program` can run unprivileged, reaching its own folder and
// `folders`; otherwise why it cannot.
QString UnprivilegedRunUnavailable(const QString& program, const QStringList& folders = {});
ToolRun RunUnprivileged(const QString& program, const QStringList& arguments, const RunOptions& options = {});
// Lets the unprivileged runner write into `path` (hands it to nobody when root).
bool GiveToRunner(const QString& path);
// Opens the folder and everything under it to reading (and folders to
// entering) by every user, as a scratch folder under /tmp is not.
void OpenToEveryone(const QString& folder);

// A tmpfs of the given size mounted on `folder` until the object goes away.
class TmpfsMount {
public:
    TmpfsMount(const QString& folder, qint64 sizeBytes);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return m_mounted; }
    const QString& error() const { return m_error; }

private:
    QString m_folder;
    bool m_mounted = false;
    QString m_error;
};

// Bytes a file of `size` bytes takes on a tmpfs: whole pages.
qint64 PagesFor(qint64 size);

} // namespace e2e
