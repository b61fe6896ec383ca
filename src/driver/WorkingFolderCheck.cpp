/*
 * Decides whether the tool may write in a working folder, and words the refusal when it may not.
 * ProblemOf gathers the facts from the file system and the user and group databases, then hands
 * them to Problem, which judges them without any system call, so its rules can be exercised with
 * made-up facts. The rules run from kind to owner to write access, and the first one broken gives
 * the text; an empty text means the folder is accepted.
 */
#include "driver/WorkingFolderCheck.h"

#include "util/FileState.h"

#include <QFile>

#include <cerrno>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace workfolder {

namespace {

const QString kOwnFolder = QStringLiteral("give a folder of your own");

QString Line(const QString& folder, const QString& rule, const QString& advice)
{
    return "the working folder " + folder + " " + rule + " (" + advice + ")";
}

bool IsPrivateGroupOf(const Folder& facts, const User& user)
{
    // The user's own name is expected among the members, because the lookup also adds users by
    // their primary group. For user ann, a group ann holding only ann passes; adding bob makes it
    // shared.
    if (user.name.isEmpty() || facts.group != user.primaryGroup || facts.groupName != user.name)
        return false;
    for (const QString& member : facts.groupMembers) {
        if (member != user.name)
            return false;
    }
    return true;
}

Folder::Kind KindOfFailure(int error)
{
    return error == ENOENT || error == ENOTDIR ? Folder::Kind::Missing : Folder::Kind::Unreachable;
}

// Every user in the group: its listed members, and those whose own group it is.
void LookUpGroup(Folder& facts)
{
    // The number stands in when the group has no entry, so that the refusal can still name it.
    facts.groupName = QString::number(facts.group);
    if (const group* entry = ::getgrgid(facts.group)) {
        facts.groupName = QString::fromLocal8Bit(entry->gr_name);
        for (char** member = entry->gr_mem; member && *member; ++member)
            facts.groupMembers.append(QString::fromLocal8Bit(*member));
    }
    ::setpwent();
    // The group entry does not list users who have it only as their primary group, so the whole
    // user database is walked for them. A user found both ways appears twice, which does not
    // change the verdict.
    while (const passwd* user = ::getpwent()) {
        if (user->pw_gid == facts.group)
            facts.groupMembers.append(QString::fromLocal8Bit(user->pw_name));
    }
    ::endpwent();
}

User CurrentUser()
{
    User user;
    // The effective user is the one the system checks file access against and gives new files to.
    user.uid = ::geteuid();
    if (const passwd* entry = ::getpwuid(user.uid)) {
        user.name = QString::fromLocal8Bit(entry->pw_name);
        user.primaryGroup = entry->pw_gid;
    }
    return user;
}

} // namespace

QString Problem(const QString& folder, const Folder& facts, const User& user)
{
    switch (facts.kind) {
    case Folder::Kind::Missing: return Line(folder, "does not exist", "create it, or " + kOwnFolder);
    case Folder::Kind::Unreachable: return Line(folder, "cannot be reached: " + facts.unreachable, kOwnFolder);
    case Folder::Kind::NotAFolder: return Line(folder, "is not a folder", kOwnFolder);
    case Folder::Kind::Folder: break;
    }
    // A sticky folder (/tmp) is shared by design: taking others' write access would break it for them.
    const QString writeAccess = (facts.mode & S_ISVTX)
        ? QString("a shared folder: give one of your own, made with mkdir -m 700 ~/pellix-work")
        : "chmod go-w " + folder + ", or " + kOwnFolder;
    // Ownership comes before the write bits: for an ordinary user /tmp, owned by root, is refused
    // here, and the sticky advice is reached only when the owner runs the tool.
    if (facts.owner != user.uid)
        return Line(folder, QString("belongs to another user (uid %1), who could plant links there").arg(facts.owner),
                    kOwnFolder);
    if (facts.mode & S_IWOTH)
        return Line(folder, "is writable by every user, who could plant links there", writeAccess);
    if ((facts.mode & S_IWGRP) && !IsPrivateGroupOf(facts, user))
        return Line(folder, "is writable by the group " + facts.groupName + ", which is not your own private group",
                    writeAccess);
    return QString();
}

QString ProblemOf(const QString& folder)
{
    Folder facts;
    struct stat info;
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0) {
        // Saved at once, because later calls may overwrite errno.
        const int error = errno;
        facts.kind = KindOfFailure(error);
        facts.unreachable = fsutil::SystemReason(error);
    } else {
        facts.kind = S_ISDIR(info.st_mode) ? Folder::Kind::Folder : Folder::Kind::NotAFolder;
        facts.owner = info.st_uid;
        facts.group = info.st_gid;
        facts.mode = info.st_mode;
        // Problem reads the group's name and members only when this bit is set, so mode 0755 skips
        // the walk and 0775 needs it.
        if (facts.kind == Folder::Kind::Folder && (facts.mode & S_IWGRP))
            LookUpGroup(facts);
    }
    return Problem(folder, facts, CurrentUser());
}

} // namespace workfolder
