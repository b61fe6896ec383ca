#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

// The tool writes fixed names into its working folder (the log, the capture
// files, staged frames, the palette). Another user who may write in that
// folder could plant links there and have those writes land in the runner's
// own files; so the folder must be the runner's own before anything is
// written in it.
namespace workfolder {

// What the file system says of the folder, links in its path followed.
struct Folder {
    enum class Kind { Folder, NotAFolder, Missing, Unreachable };
    Kind kind = Kind::Missing;
    QString unreachable; // Unreachable: the system's reason
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    // Looked up when the group may write: its name (or number), and every
    // user in it, those listed as members and those whose own group it is.
    QString groupName;
    QStringList groupMembers;
};

// The user the tool runs as.
struct User {
    uid_t uid = 0;
    QString name; // empty when the user database does not know the user
    gid_t primaryGroup = 0;
};

// Why the tool must not write in the folder, in one line that says which
// rule it breaks and what to do; empty when it may. The folder must be a
// folder, belong to the user, and be writable by nobody else: not by other
// users, and by its group only when that is the user's own private group
// (named after the user, the user's primary group, no other member). The
// advice for a folder others may write in is "chmod go-w", unless it is
// sticky (/tmp): such a folder is shared by design, so a folder of one's own.
QString Problem(const QString& folder, const Folder& facts, const User& user);

// Looks the folder, its group and the user up, and judges them.
QString ProblemOf(const QString& folder);

} // namespace workfolder
