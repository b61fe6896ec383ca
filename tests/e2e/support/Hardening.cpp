#include "support/Hardening.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace e2e {

namespace {

const uid_t kNobody = 65534;
const gid_t kNogroup = 65534;
const QStringList kAsNobody = {"--reuid=65534", "--regid=65534", "--clear-groups", "--"};

QString ModeText(mode_t mode) { return QString::number(mode & 07777, 8); }

void SnapshotInto(Tree& tree, const QString& folder, const QString& prefix, const QStringList& skipped)
{
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (prefix.isEmpty() && skipped.contains(name))
            continue;
        const QString path = folder + "/" + name;
        const QString relative = prefix + name;
        struct stat info;
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
            tree.insert(relative, "unreadable entry");
        } else if (S_ISLNK(info.st_mode)) {
            tree.insert(relative, "link -> " + QFile::encodeName(QFile::symLinkTarget(path)));
        } else if (S_ISDIR(info.st_mode)) {
            tree.insert(relative, "dir " + ModeText(info.st_mode).toUtf8());
            SnapshotInto(tree, path, relative + "/", skipped);
        } else {
            tree.insert(relative, "file " + ModeText(info.st_mode).toUtf8() + "\n" + ReadFile(path));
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

TreeChanges CompareTrees(const Tree& before, const Tree& after)
{
    TreeChanges changes;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key()))
            changes.removed.append(it.key());
        else if (after.value(it.key()) != it.value())
            changes.changed.append(it.key());
    }
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key()))
            changes.added.append(it.key());
    }
    return changes;
}

bool WaitUntil(const std::function<bool()>& condition, int boundMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > boundMs)
            return condition();
        QThread::msleep(20);
    }
    return true;
}

bool RunsAsNobody() { return ::geteuid() == 0; }

QString UnprivilegedRunUnavailable(const QString& program)
{
    if (!RunsAsNobody())
        return QString();
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (setpriv.isEmpty())
        return "running as root, which ignores permissions, and setpriv is not there to run as nobody";
    // Without arguments the tool ends at once with status 0, touching nothing.
    const ToolRun probe = RunProgram(setpriv, kAsNobody + QStringList{program});
    if (!probe.normalExit() || probe.exitCode != 0)
        return "user nobody cannot run " + program + " (is a folder on its path closed to others?): "
            + QString::fromStdString(probe.describe());
    return QString();
}

ToolRun RunUnprivileged(const QString& program, const QStringList& arguments, const RunOptions& options)
{
    if (!RunsAsNobody())
        return RunProgram(program, arguments, options);
    return RunProgram(QStandardPaths::findExecutable("setpriv"), kAsNobody + QStringList{program} + arguments,
                      options);
}

bool GiveToRunner(const QString& path)
{
    return !RunsAsNobody() || ::lchown(QFile::encodeName(path).constData(), kNobody, kNogroup) == 0;
}

void OpenToEveryone(const QString& folder)
{
    struct stat info;
    const QByteArray encoded = QFile::encodeName(folder);
    if (::lstat(encoded.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    ::chmod(encoded.constData(), (info.st_mode & 07777) | 0555);
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString path = folder + "/" + name;
        const QByteArray entry = QFile::encodeName(path);
        if (::lstat(entry.constData(), &info) != 0 || S_ISLNK(info.st_mode))
            continue;
        if (S_ISDIR(info.st_mode))
            OpenToEveryone(path);
        else
            ::chmod(entry.constData(), (info.st_mode & 07777) | 0444);
    }
}

bool GenerateFrames(const QString& folder, const QStringList& names, const QString& source, QString* errors)
{
    if (names.isEmpty())
        return true;
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        *errors = "no scratch folder for the frames";
        return false;
    }
    const QString extension = names.first().section('.', -1);
    if (!RunMediaTool("ffmpeg",
                      {"-v", "error", "-f", "lavfi", "-i", source, "-frames:v", QString::number(names.size()),
                       "-start_number", "1", scratch.path() + "/%d." + extension.toLower()},
                      nullptr, errors))
        return false;
    for (int k = 0; k < names.size(); ++k) {
        const QString made = scratch.path() + QString("/%1.").arg(k + 1) + extension.toLower();
        if (!QFile::rename(made, folder + "/" + names[k])) {
            *errors = "cannot place " + names[k] + " in " + folder;
            return false;
        }
    }
    return true;
}

TmpfsMount::TmpfsMount(const QString& folder, qint64 sizeBytes) : m_folder(folder)
{
    const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData())
        == 0)
        m_mounted = true;
    else
        m_error = QString("mounting a tmpfs on %1 failed: %2").arg(folder, QString::fromUtf8(std::strerror(errno)));
}

TmpfsMount::~TmpfsMount()
{
    if (!m_mounted)
        return;
    const QByteArray folder = QFile::encodeName(m_folder);
    // A process the test lost track of may still hold it: then it goes once that ends.
    if (::umount2(folder.constData(), 0) != 0)
        ::umount2(folder.constData(), MNT_DETACH);
}

qint64 PagesFor(qint64 size)
{
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    return (size + page - 1) / page * page;
}

} // namespace e2e
