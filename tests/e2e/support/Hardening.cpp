#include "support/Hardening.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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

// Whether user nobody can reach the folder: search every folder on its path.
// Run as a program of its own, which keeps none of root's capabilities.
bool NobodyReaches(const QString& setpriv, const QString& folder)
{
    const QString test = QStandardPaths::findExecutable("test");
    if (folder.isEmpty() || test.isEmpty())
        return false;
    const ToolRun reach = RunProgram(setpriv, kAsNobody + QStringList{test, "-x", folder});
    return reach.normalExit() && reach.exitCode == 0;
}

} // namespace

bool RunsAsNobody() { return ::geteuid() == 0; }

QString UnprivilegedRunUnavailable(const QString& program, const QStringList& folders)
{
    if (!RunsAsNobody())
        return QString();
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (setpriv.isEmpty())
        return "running as root, which ignores permissions, and setpriv is not there to run as nobody";
    // Without arguments the tool ends at once with status 0, touching nothing.
    const ToolRun probe = RunProgram(setpriv, kAsNobody + QStringList{program});
    if (!probe.normalExit() || probe.exitCode != 0)
        return "user nobody cannot run " + program
            + " (is a folder on its path closed to others?): " + QString::fromStdString(probe.describe());
    // setpriv starts the program with root's capabilities, which reach any
    // folder; the program itself runs without them. The tool looks for its
    // encoder beside the file /proc/self/exe names, links resolved: were that
    // folder out of nobody's reach, it would look in /proc/<pid>/ instead.
    const QString own = QFileInfo(program).canonicalPath();
    if (!NobodyReaches(setpriv, own))
        return "user nobody cannot reach " + own + ", the folder of " + program
            + ", where the tool looks for its encoder (is a folder on its path closed to others?)";
    for (const QString& folder : folders) {
        if (!NobodyReaches(setpriv, folder))
            return "user nobody cannot reach " + folder + " (is a folder on its path closed to others?)";
    }
    return QString();
}

ToolRun RunUnprivileged(const QString& program, const QStringList& arguments, const RunOptions& options)
{
    if (!RunsAsNobody())
        return RunProgram(program, arguments, options);
    return RunProgram(QStandardPaths::findExecutable("setpriv"), kAsNobody + QStringList{program} + arguments, options);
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

TmpfsMount::TmpfsMount(const QString& folder, qint64 sizeBytes)
    : m_folder(folder)
{
    const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData())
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
