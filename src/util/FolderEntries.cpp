/*
 * Reads a folder in one readdir pass that hands over names only, leaving the lstat for a file's
 * type to callers that ask for it by path.
 */
#include "util/FolderEntries.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

namespace fsutil {

void ForEachEntryName(const QString& path, const std::function<void(const char*)>& visit)
{
    const QByteArray encoded = QFile::encodeName(path.isEmpty() ? QString(".") : path);
    DIR* directory = ::opendir(encoded.constData());
    if (!directory)
        return;
    while (const dirent* entry = ::readdir(directory)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        // The name lies in readdir's buffer, so a visitor that keeps it must copy it.
        visit(name);
    }
    ::closedir(directory);
}

bool IsPlainFile(const QString& path) { return IsPlainFileAt(QFile::encodeName(path)); }

bool IsPlainFileAt(const QByteArray& encodedPath)
{
    struct stat info;
    return ::lstat(encodedPath.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace fsutil
