/*
 * Records a folder tree as a map from relative path to a text describing the entry, so that two
 * moments can be compared for differences. SnapshotTree() fills the map by recursion, Only()
 * narrows it, and CompareTrees() sorts the differences into added, removed and changed. File
 * contents are held in memory whole, which suits small test folders. Times, owners and inode
 * numbers are not recorded, so a change in those alone goes unnoticed.
 */
#include "support/Snapshot.h"

#include "support/E2eSupport.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace e2e {

namespace {

// Keeps the permission bits with setuid, setgid and sticky, in octal: mode 0100644 becomes "644".
QString ModeText(mode_t mode) { return QString::number(mode & 07777, 8); }

void SnapshotInto(Tree& tree, const QString& folder, const QString& prefix, const QStringList& skipped)
{
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        // The prefix is empty only at the top level, so a skipped name is still recorded when it
        // turns up in a subfolder.
        if (prefix.isEmpty() && skipped.contains(name))
            continue;
        const QString path = folder + "/" + name;
        const QString relative = prefix + name;
        struct stat info;
        // lstat() describes a link itself. With stat() a link to a parent folder would look like a
        // directory and the recursion would follow it round.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
            tree.insert(relative, "unreadable entry");
        } else if (S_ISLNK(info.st_mode)) {
            tree.insert(relative, "link -> " + QFile::encodeName(QFile::symLinkTarget(path)));
        } else if (S_ISDIR(info.st_mode)) {
            // The folder gets an entry of its own before its contents, so empty folders and
            // changes of folder permissions show up too.
            tree.insert(relative, "dir " + ModeText(info.st_mode).toUtf8());
            SnapshotInto(tree, path, relative + "/", skipped);
        } else if (S_ISREG(info.st_mode)) {
            tree.insert(relative, "file " + ModeText(info.st_mode).toUtf8() + "\n" + ReadFile(path));
        } else {
            // A FIFO, a device or a socket: never opened (a FIFO would block the test).
            tree.insert(relative, "special " + QByteArray::number(info.st_mode, 8));
        }
    }
}

} // namespace

Tree SnapshotTree(const QString& root, const QStringList& skipped)
{
    Tree tree;
    SnapshotInto(tree, root, QString(), skipped);
    return tree;
}

Tree Only(const Tree& tree, const std::function<bool(const QString& path)>& keep)
{
    Tree kept;
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        if (keep(it.key()))
            kept.insert(it.key(), it.value());
    }
    return kept;
}

// Paths are compared whole: naming a folder keeps its own entry but not what lies beneath it.
Tree Only(const Tree& tree, const QStringList& paths)
{
    return Only(tree, [&paths](const QString& path) { return paths.contains(path); });
}

std::string TreeChanges::describe() const
{
    QStringList parts;
    if (!added.isEmpty())
        parts.append("added: " + added.join(", "));
    if (!removed.isEmpty())
        parts.append("removed: " + removed.join(", "));
    if (!changed.isEmpty())
        parts.append("changed: " + changed.join(", "));
    return parts.isEmpty() ? std::string("no change") : parts.join("; ").toStdString();
}

// From {a: 1, b: 2} to {b: 3, c: 4}, "a" is removed, "b" changed and "c" added. A renamed file
// therefore appears twice, as removed and as added.
TreeChanges CompareTrees(const Tree& before, const Tree& after)
{
    TreeChanges changes;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key()))
            changes.removed.append(it.key());
        else if (after.value(it.key()) != it.value())
            changes.changed.append(it.key());
    }
    // Entries present in both trees were settled in the first loop, so this one looks just for new
    // paths.
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key()))
            changes.added.append(it.key());
    }
    return changes;
}

::testing::AssertionResult SameTree(const Tree& before, const Tree& after)
{
    const TreeChanges changes = CompareTrees(before, after);
    if (changes.added.isEmpty() && changes.removed.isEmpty() && changes.changed.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << changes.describe();
}

} // namespace e2e
