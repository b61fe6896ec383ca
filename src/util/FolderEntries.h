#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Thin wrappers over the directory calls where QDir does more than needed:
// a sweep of a large folder wants every name once, unsorted, and the file
// type only of the few names it would act on.
namespace fsutil {

// Calls `visit` with each entry name of `path` ("" means the current folder),
// as the raw bytes the file system holds, "." and ".." left out, in directory
// order. A folder that cannot be read has no entries.
void ForEachEntryName(const QString& path, const std::function<void(const char*)>& visit);

// True for a regular file that is not a symbolic link; the second form takes
// the path's bytes as the file system holds them.
bool IsPlainFile(const QString& path);
bool IsPlainFileAt(const QByteArray& encodedPath);

} // namespace fsutil
