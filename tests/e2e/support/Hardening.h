#pragma once

// Fixtures of the hardening suites: whole-tree snapshots, runs started side by
// side or as an unprivileged user, generated frames read back with ffprobe,
// and a small tmpfs mounted for the length of a test.

#include "support/E2eSupport.h"

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace e2e {

// Every entry under `root`, by path relative to it: "dir <mode>", "link -> <target>",
// or "file <mode>\n" followed by the bytes. Top-level names in `skipped` are left out.
using Tree = QMap<QString, QByteArray>;
Tree SnapshotTree(const QString& root, const QStringList& skipped = {});

struct TreeChanges {
    QStringList added;
    QStringList removed;
    QStringList changed;
    std::string describe() const;
};
TreeChanges CompareTrees(const Tree& before, const Tree& after);

// Polls `condition` every 20 ms until it holds or `boundMs` passes; returns its last value.
bool WaitUntil(const std::function<bool()>& condition, int boundMs = 60000);

// Runs where permissions must count. As root (who ignores them) the program
// runs as user nobody through setpriv; otherwise it runs as the caller.
bool RunsAsNobody();
// Empty when `program` can run unprivileged; otherwise why it cannot.
QString UnprivilegedRunUnavailable(const QString& program);
ToolRun RunUnprivileged(const QString& program, const QStringList& arguments, const RunOptions& options = {});
// Lets the unprivileged runner write into `path` (hands it to nobody when root).
bool GiveToRunner(const QString& path);
// Opens the folder and everything under it to reading (and folders to
// entering) by every user, as a scratch folder under /tmp is not.
void OpenToEveryone(const QString& folder);

// Writes one frame per name into `folder`, in order, made by ffmpeg's `source`
// (a lavfi source; see kBarSource). The frames are made elsewhere first, so
// the folder's own name may hold any character.
bool GenerateFrames(const QString& folder, const QStringList& names, const QString& source, QString* errors);
// Black frames with a white bar that moves right from frame to frame.
inline const char* kBarSource = "color=c=black:s=64x48:r=25,format=rgb24,geq=r='if(between(X,4+4*N,7+4*N),255,0)'"
                                ":g='if(between(X,4+4*N,7+4*N),255,0)':b='if(between(X,4+4*N,7+4*N),255,0)'";
// Frames of random noise, which no codec shrinks much.
inline const char* kNoiseSource = "nullsrc=s=96x72:r=25,geq=r='random(1)*255':g='random(2)*255':b='random(3)*255'";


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
