/*
 * Connects the job's log and disk interfaces to the utility functions that do the work. The
 * methods keep no state and hand results back unchanged, so the function called decides how a
 * failure looks to the job.
 */
#include "movie/JobServices.h"

#include "util/CleanTrails.h"
#include "util/OwnFile.h"
#include "util/plGlobals.h"
#include "util/plUtils.h"

#include <QFileInfo>

namespace moviejob {

void RunLog::Line(const std::string& message) { plUtils::LogMsg(message, false); }

p3dGetCAEData RealDisk::Scan(const QString& folder) { return p3dGetCAEData::Scan(folder); }

bool RealDisk::Exists(const QString& path) { return QFileInfo::exists(path); }

bool RealDisk::Taken(const QString& path) { return outputplace::Taken(path); }

bool RealDisk::IsFile(const QString& path) { return pxGlobals::IsFileExist(path); }

bool RealDisk::IsExecutable(const QString& path)
{
    // A folder can carry the execute permission too, so that permission alone would not do.
    const QFileInfo file(path);
    return file.isFile() && file.isExecutable();
}

// QFileInfo gives 0 for a missing file, so 0 does not tell an empty file from an absent one.
qint64 RealDisk::SizeOf(const QString& path) { return QFileInfo(path).size(); }

staging::Staging RealDisk::Stage(const QStringList& sources, const QString& folder, const QString& extension,
                                 const Stop& stop, const OnStaged& onStaged)
{
    return staging::StageFrames(sources, folder, extension, stop, onStaged);
}

outputplace::PrivateFolder RealDisk::MakePrivateFolder(const QString& output)
{
    return outputplace::PrivateFolder::Make(output);
}

QString RealDisk::ClearForWriting(const QString& path) { return fsutil::ClearForWriting(path); }

fsutil::Removal RealDisk::Remove(const QString& path) { return fsutil::RemoveFile(path); }

void RealDisk::Sweep(const QString& folder) { CleanTrails(folder); }

} // namespace moviejob
