#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace fsutil {

// What a stat of a path (following links) tells about the file: which file it
// is, and enough to see whether anything wrote to it since.
struct FileState {
    quint64 device = 0, inode = 0;                  // which file
    qint64 size = 0, modifiedNs = 0, changedNs = 0; // whether it changed
    quint64 links = 1;                              // how many names it has (hard links)

    bool operator==(const FileState& other) const;
    bool operator!=(const FileState& other) const { return !(*this == other); }
};

// The system's words for an errno value ("Permission denied").
QString SystemReason(int error);

// nullopt when nothing can be found at the path.
std::optional<FileState> StateOf(const QString& path);

// True when both name one file on disk, however their paths are spelled.
bool SameFile(const FileState& a, const FileState& b);

// What became of a file the tool removes. A path where nothing is left is no
// failure; anything else that stays (a folder, a file in a folder the tool may
// not write) is, with the system's reason ("Permission denied").
struct Removal {
    enum class Result { Removed, Absent, Failed } result = Result::Absent;
    QString reason; // Failed only
};

// Removes the file (or the link) at the path; never a folder.
Removal RemoveFile(const QString& path);

} // namespace fsutil
