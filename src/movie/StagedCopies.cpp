#include "movie/StagedCopies.h"

#include "movie/FrameNames.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <utility>

#include <unistd.h>

namespace staging {

namespace {

// A staged frame is a hard link to its source where the file system allows
// it (no frame bytes copied), and a copy otherwise.
bool PlaceStagedFrame(const QString& source, const QString& target)
{
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    return QFile::copy(source, target);
}

// Sources that a stale-target removal must never touch: frames whose own
// names look like staged copies (left in the input folder by an earlier run).
QSet<QString> SourcesNamedLikeCopies(const QStringList& sources)
{
    QSet<QString> named;
    for (const QString& source : sources) {
        if (QFileInfo(source).fileName().startsWith(framenames::kStagedPrefix))
            named.insert(QFileInfo(source).canonicalFilePath());
    }
    return named;
}

} // namespace

void RemovalReport::Add(const QString& path, const fsutil::Removal& removal)
{
    if (removal.result == fsutil::Removal::Result::Removed)
        ++removed;
    else if (removal.result == fsutil::Removal::Result::Failed)
        failures.append({path, removal.reason});
}

StagedCopies::StagedCopies(StagedCopies&& other) noexcept
    : m_copies(std::exchange(other.m_copies, QStringList()))
{
}

StagedCopies& StagedCopies::operator=(StagedCopies&& other) noexcept
{
    if (this != &other) {
        RemoveAll();
        m_copies = std::exchange(other.m_copies, QStringList());
    }
    return *this;
}

RemovalReport StagedCopies::RemoveAll()
{
    RemovalReport report;
    for (const QString& copy : std::as_const(m_copies))
        report.Add(copy, fsutil::RemoveFile(copy));
    m_copies.clear();
    return report;
}

Staging StageFrames(const QStringList& sources, const QString& folder, const QString& extension,
                    const std::function<bool()>& stop,
                    const std::function<void(const QString& target, int number, int total)>& onStaged)
{
    const QSet<QString> protectedSources = SourcesNamedLikeCopies(sources);
    const int count = sources.size();
    Staging staging;
    for (int i = 0; i < count && !stop(); ++i) {
        const QString target = framenames::StagedFramePath(folder, i + 1, count, extension);
        // A target left by an interrupted run holds some other frame: it is never reused.
        const QFileInfo existing(target);
        const bool targetPresent = existing.exists() || existing.isSymLink();
        const bool targetIsSource =
            targetPresent && !protectedSources.isEmpty() && protectedSources.contains(existing.canonicalFilePath());
        if (targetPresent && !targetIsSource)
            QFile::remove(target);
        if (targetIsSource || !PlaceStagedFrame(sources[i], target)) {
            staging.failure = "CopyFile failed: " + sources[i] + " -> " + target;
            return staging;
        }
        staging.copies.Add(target);
        onStaged(target, i + 1, count);
    }
    return staging;
}

} // namespace staging
