#pragma once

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

// True for a regular file that is not a symbolic link.
bool IsPlainFile(const QString& path);

} // namespace fsutil
