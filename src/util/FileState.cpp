/*
 * Takes snapshots of files with stat, so that two taken at different times show a write and two
 * taken through different paths show one file, and removes files with unlink.
 */
#include "util/FileState.h"

#include <QFile>

#include <cerrno>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace fsutil {

namespace {
qint64 Nanoseconds(const timespec& time) { return qint64(time.tv_sec) * 1000000000 + time.tv_nsec; }
} // namespace

bool FileState::operator==(const FileState& other) const
{
    // The change time is set by the system, so a rewrite that keeps the size and puts the
    // modification time back still compares unequal.
    return device == other.device && inode == other.inode && size == other.size && modifiedNs == other.modifiedNs
        && changedNs == other.changedNs;
}

QString SystemReason(int error) { return QString::fromStdString(std::generic_category().message(error)); }

std::optional<FileState> StateOf(const QString& path)
{
    struct stat info;
    // Every failure ends here, a folder that may not be searched as well as an absent file.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileState{
        info.st_dev,           info.st_ino, info.st_size, Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim),
        quint64(info.st_nlink)};
}

bool SameFile(const FileState& a, const FileState& b) { return a.device == b.device && a.inode == b.inode; }

Removal RemoveFile(const QString& path)
{
    if (::unlink(QFile::encodeName(path).constData()) == 0)
        return {Removal::Result::Removed, QString()};
    if (errno == ENOENT)
        return {Removal::Result::Absent, QString()};
    return {Removal::Result::Failed, SystemReason(errno)};
}

} // namespace fsutil
