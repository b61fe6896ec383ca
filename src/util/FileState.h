#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace fsutil {

// What a stat of a path (following links) tells about the file: which file it
// is, and enough to see whether anything wrote to it since.
struct FileState {
    quint64 device = 0, inode = 0;                   // which file
    qint64 size = 0, modifiedNs = 0, changedNs = 0; // whether it changed

    bool operator==(const FileState& other) const;
    bool operator!=(const FileState& other) const { return !(*this == other); }
};

// nullopt when nothing can be found at the path.
std::optional<FileState> StateOf(const QString& path);

// True when both name one file on disk, however their paths are spelled.
bool SameFile(const FileState& a, const FileState& b);

} // namespace fsutil
