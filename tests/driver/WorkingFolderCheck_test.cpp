/*
 * Tests the rule that decides whether a working folder is taken, first on made-up facts and then
 * on real folders. Problem gets a path, the facts and a user, and returns an empty text for a
 * folder that is taken or the whole message otherwise, so cases of ownership and groups need
 * neither root nor real accounts. ProblemOf gets the path alone, and the last test runs it on a
 * temporary folder whose modes the test sets itself.
 */
#include "driver/WorkingFolderCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using workfolder::Folder;
using workfolder::User;

// The user "ann" (uid 1000), whose own group is "ann" (gid 1000).
const User kAnn{1000, "ann", 1000};

// Builds the facts of an existing folder. The group name and members matter in the rows where the
// group may write; the others leave them empty.
Folder Facts(uid_t owner, gid_t group, mode_t mode, const QString& groupName = QString(),
             const QStringList& members = {})
{
    Folder facts;
    facts.kind = Folder::Kind::Folder;
    facts.owner = owner;
    facts.group = group;
    // The type bits are added so that the mode looks like st_mode from stat: 0755 becomes S_IFDIR
    // | 0755.
    facts.mode = S_IFDIR | mode;
    facts.groupName = groupName;
    facts.groupMembers = members;
    return facts;
}

// The rows vary one fact at a time around a folder that is taken. Mode 0775 with gid 1000, group
// "ann" and ann as the one member passes; adding bob, or changing the gid to 1001 under the same
// name, gets it refused. A user with no known name has no private group, even where the gid
// matches. Root gets no exception: ann's 0700 folder is refused for uid 0.
TEST(WorkingFolderRules, OnlyAFolderOfTheUsersOwnThatNobodyElseMayWriteIsTaken)
{
    const QString w = "/home/ann/work";
    // The advice in brackets depends on the case: another owner's folder gets this one, since the
    // user could not chmod it, a writable folder gets the chmod command, and a sticky one gets the
    // mkdir command.
    const QString own = "give a folder of your own";
    const QString chmod = "chmod go-w /home/ann/work, or give a folder of your own";
    const QString shared = "a shared folder: give one of your own, made with mkdir -m 700 ~/pellix-work";
    const struct {
        const char* name;
        Folder facts;
        User user;
        QString problem; // empty: taken
    } cases[] = {
        {"0700, the user's", Facts(1000, 1000, 0700), kAnn, ""},
        {"0755, the user's", Facts(1000, 100, 0755), kAnn, ""},
        {"0555, the user's (not writable is not this check's business)", Facts(1000, 100, 0555), kAnn, ""},
        {"0775 of the user's private group", Facts(1000, 1000, 0775, "ann", {"ann"}), kAnn, ""},
        {"0775 of the user's private group, listed twice", Facts(1000, 1000, 0775, "ann", {"ann", "ann"}), kAnn, ""},
        {"0775 of the private group with another member", Facts(1000, 1000, 0775, "ann", {"ann", "bob"}), kAnn,
         "the working folder " + w + " is writable by the group ann, which is not your own private group (" + chmod
             + ")"},
        {"0775 of a shared group", Facts(1000, 100, 0775, "users", {}), kAnn,
         "the working folder " + w + " is writable by the group users, which is not your own private group (" + chmod
             + ")"},
        {"0775 of a group named after the user that is not the user's own", Facts(1000, 1001, 0775, "ann", {}), kAnn,
         "the working folder " + w + " is writable by the group ann, which is not your own private group (" + chmod
             + ")"},
        {"0775 of the primary group of a user the database does not know", Facts(1000, 1000, 0775, "1000", {}),
         User{1000, "", 1000},
         "the working folder " + w + " is writable by the group 1000, which is not your own private group (" + chmod
             + ")"},
        {"0777", Facts(1000, 1000, 0777, "ann", {"ann"}), kAnn,
         "the working folder " + w + " is writable by every user, who could plant links there (" + chmod + ")"},
        {"0702", Facts(1000, 1000, 0702), kAnn,
         "the working folder " + w + " is writable by every user, who could plant links there (" + chmod + ")"},
        // Shared by design: "chmod go-w" would break it for every other user.
        {"1777, sticky like /tmp", Facts(0, 0, 01777, "root", {}), User{0, "root", 0},
         "the working folder " + w + " is writable by every user, who could plant links there (" + shared + ")"},
        {"1775 of a shared group, sticky", Facts(1000, 100, 01775, "users", {}), kAnn,
         "the working folder " + w + " is writable by the group users, which is not your own private group (" + shared
             + ")"},
        {"0700, another user's", Facts(65534, 65534, 0700), kAnn,
         "the working folder " + w + " belongs to another user (uid 65534), who could plant links there (" + own + ")"},
        {"0755, root's, for a user", Facts(0, 0, 0755), kAnn,
         "the working folder " + w + " belongs to another user (uid 0), who could plant links there (" + own + ")"},
        {"0700, the user's, for root", Facts(1000, 1000, 0700), User{0, "root", 0},
         "the working folder " + w + " belongs to another user (uid 1000), who could plant links there (" + own + ")"},
        {"0775 of root's private group, for root", Facts(0, 0, 0775, "root", {"root"}), User{0, "root", 0}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared as std::string so that a failure prints readable text; the whole message is
        // checked, advice included.
        EXPECT_EQ(workfolder::Problem(w, c.facts, c.user).toStdString(), c.problem.toStdString());
    }
}

// Sets just the kind, plus the error text for Unreachable: without a folder there is no owner or
// mode to judge. Each kind has its own message, and a missing folder is the one that suggests
// creating it.
TEST(WorkingFolderRules, WhatIsNoFolderIsNamed)
{
    const QString w = "/home/ann/work";
    Folder missing;
    missing.kind = Folder::Kind::Missing;
    EXPECT_EQ(workfolder::Problem(w, missing, kAnn).toStdString(),
              "the working folder /home/ann/work does not exist (create it, or give a folder of your own)");
    Folder file;
    file.kind = Folder::Kind::NotAFolder;
    EXPECT_EQ(workfolder::Problem(w, file, kAnn).toStdString(),
              "the working folder /home/ann/work is not a folder (give a folder of your own)");
    Folder unreachable;
    unreachable.kind = Folder::Kind::Unreachable;
    unreachable.unreachable = "File name too long";
    EXPECT_EQ(workfolder::Problem(w, unreachable, kAnn).toStdString(),
              "the working folder /home/ann/work cannot be reached: File name too long (give a folder of your own)");
}

// The look-up on a real folder: kinds, and links in the path followed.
TEST(WorkingFolderLookUp, FollowsLinksAndTellsMissingFromNoFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString work = root.filePath("work");
    ASSERT_TRUE(QDir().mkpath(work));
    // mkpath leaves the mode to the umask, and 002 would give 0775, whose verdict then hangs on
    // the group of whoever runs the test. 0700 takes that out of play.
    ASSERT_EQ(::chmod(QFile::encodeName(work).constData(), 0700), 0);
    ASSERT_TRUE(QFile::link(work, root.filePath("link")));
    QFile file(root.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    EXPECT_EQ(workfolder::ProblemOf(work).toStdString(), "");
    // A link's own mode is usually 0777 on Linux, so an empty result here shows that the target
    // was judged, not the link.
    EXPECT_EQ(workfolder::ProblemOf(root.filePath("link")).toStdString(), "");
    EXPECT_TRUE(workfolder::ProblemOf(root.filePath("missing")).contains(" does not exist "));
    // The path runs through a regular file, which the system reports as ENOTDIR rather than
    // ENOENT; both have to read as "does not exist".
    EXPECT_TRUE(workfolder::ProblemOf(root.filePath("file/sub")).contains(" does not exist "));
    EXPECT_TRUE(workfolder::ProblemOf(root.filePath("file")).contains(" is not a folder "));
    // 5000 characters exceed the 255 bytes that common file systems allow for one name, so the
    // look-up itself fails, which must not pass for a missing folder.
    EXPECT_TRUE(workfolder::ProblemOf(root.filePath(QString(5000, 'w'))).contains(" cannot be reached: "));
    // Comes last because the checks above need 0700. In 0707 the others' write bit is set and the
    // group has no rights, so the message about every user cannot stem from the group rule.
    ASSERT_EQ(::chmod(QFile::encodeName(work).constData(), 0707), 0);
    EXPECT_TRUE(workfolder::ProblemOf(work).contains(" is writable by every user"));
}

} // namespace
