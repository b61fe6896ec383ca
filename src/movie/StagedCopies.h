#pragma once

#include "util/FileState.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace staging {

// What a removal of several files came to: how many went, and each one that
// stayed with the reason.
struct RemovalReport {
    struct Failure {
        QString path;
        QString reason;
    };
    int removed = 0;
    QList<Failure> failures;

    void Add(const QString& path, const fsutil::Removal& removal);
};

// The staged copies of one job, owned here: the staging step fills the list,
// the job removes them when it is done. Should a job end by an exception, the
// owner removes what is left when it goes away.
class StagedCopies {
public:
    StagedCopies() = default;
    ~StagedCopies() { RemoveAll(); }
    StagedCopies(StagedCopies&& other) noexcept;
    StagedCopies& operator=(StagedCopies&& other) noexcept;
    StagedCopies(const StagedCopies&) = delete;
    StagedCopies& operator=(const StagedCopies&) = delete;

    void Add(const QString& copy) { m_copies.append(copy); }
    const QStringList& paths() const { return m_copies; }
    int size() const { return m_copies.size(); }
    bool isEmpty() const { return m_copies.isEmpty(); }

    // Removes every copy listed and forgets it; a copy that is already gone
    // counts as neither removed nor failed.
    RemovalReport RemoveAll();

private:
    QStringList m_copies;
};

// What staging the frames came to: the copies made, and why it ended before
// the last frame when it failed (the copies made so far stay listed, for the
// caller to remove after it has said why).
struct Staging {
    StagedCopies copies;
    QString failure;
};

// Stages the sources under the numbered names the encoder reads
// (framenames::StagedFramePath, all with `extension`), in order, until done,
// a failure or stop() turns true. A staged frame is a hard link to its source
// where the file system allows it, a copy otherwise; a target left by an
// interrupted run is replaced, unless it is one of the sources. onStaged(target,
// number, total) follows every frame staged.
Staging StageFrames(const QStringList& sources, const QString& folder, const QString& extension,
                    const std::function<bool()>& stop,
                    const std::function<void(const QString& target, int number, int total)>& onStaged);

} // namespace staging
