#include "util/OutputPlace.h"

#include "util/FileState.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace outputplace {

namespace {

// Writes the file's data to the disk, so that after a power cut its name
// never stands for less than the whole file; empty, or the system's reason.
// A file system that keeps nothing to write (EINVAL) is no failure.
QString Flush(int folder, const QByteArray& name)
{
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fsutil::SystemReason(errno);
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error == 0 || error == EINVAL ? QString() : fsutil::SystemReason(error);
}

} // namespace

QString PrivateFolderFor(const QString& output, const QString& unique)
{
    const int nameStart = output.lastIndexOf('/') + 1;
    return output.left(nameStart) + "." + output.mid(nameStart) + kMarker + unique;
}

QString FileNameOf(const QString& output) { return output.mid(output.lastIndexOf('/') + 1); }

bool Taken(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

PrivateFolder PrivateFolder::Make(const QString& output)
{
    PrivateFolder made;
    QByteArray name = QFile::encodeName(PrivateFolderFor(output, "XXXXXX"));
    if (!::mkdtemp(name.data())) {
        made.m_error = fsutil::SystemReason(errno);
        return made;
    }
    made.m_folder = QFile::decodeName(name);
    made.m_name = FileNameOf(output);
    // Not closed on exec: the encoder reaches the movie through it.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) {
        made.m_error = fsutil::SystemReason(errno);
        return made;
    }
    // What is open must be the folder made here: another user who may write
    // in the output's folder could have put one of their own under its name.
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISDIR(opened.st_mode) || opened.st_uid != ::geteuid()
        || (opened.st_mode & 077) != 0) {
        ::close(fd);
        made.m_error = "the folder " + made.m_folder + " was replaced by another user's before the run opened it";
        return made;
    }
    made.m_fd = fd;
    return made;
}

PrivateFolder::~PrivateFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_folder(std::move(other.m_folder))
    , m_name(std::move(other.m_name))
    , m_error(std::move(other.m_error))
{
}

PrivateFolder& PrivateFolder::operator=(PrivateFolder&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_folder = std::move(other.m_folder);
        m_name = std::move(other.m_name);
        m_error = std::move(other.m_error);
    }
    return *this;
}

QString PrivateFolder::encoderPath() const { return QString("/proc/self/fd/%1/").arg(m_fd) + m_name; }

Move PrivateFolder::MoveIntoPlace(const QString& output, Replacing replacing) const
{
    const QByteArray from = QFile::encodeName(m_name);
    const QByteArray to = QFile::encodeName(output);
    const QString unflushed = Flush(m_fd, from);
    if (!unflushed.isEmpty())
        return {Move::Result::Failed, unflushed};
    if (replacing == Replacing::Allowed) {
        if (::renameat(m_fd, from.constData(), AT_FDCWD, to.constData()) == 0)
            return {Move::Result::Moved, QString()};
        return {Move::Result::Failed, fsutil::SystemReason(errno)};
    }
    if (::renameat2(m_fd, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return {Move::Result::Moved, QString()};
    if (errno == EEXIST)
        return {Move::Result::OutputExists, QString()};
    if (!NoReplaceUnsupported(errno))
        return {Move::Result::Failed, fsutil::SystemReason(errno)};
    if (::linkat(m_fd, from.constData(), AT_FDCWD, to.constData(), 0) != 0) {
        const int error = errno;
        if (error == EEXIST)
            return {Move::Result::OutputExists, QString()};
        return {Move::Result::Failed, fsutil::SystemReason(error)};
    }
    // The movie is in place under both names now; the one in the folder goes.
    ::unlinkat(m_fd, from.constData(), 0);
    return {Move::Result::Moved, QString()};
}

QString PrivateFolder::Remove()
{
    if (m_fd < 0)
        return QString();
    QString reason;
    if (::unlinkat(m_fd, QFile::encodeName(m_name).constData(), 0) != 0 && errno != ENOENT)
        reason = fsutil::SystemReason(errno);
    // The folder goes by its name only while that name still stands for it.
    const QByteArray name = QFile::encodeName(m_folder);
    struct stat open, named;
    if (reason.isEmpty() && ::fstat(m_fd, &open) == 0 && ::lstat(name.constData(), &named) == 0
        && open.st_dev == named.st_dev && open.st_ino == named.st_ino && ::rmdir(name.constData()) != 0)
        reason = fsutil::SystemReason(errno);
    ::close(m_fd);
    m_fd = -1;
    return reason;
}

bool NoReplaceUnsupported(int error) { return error == EINVAL || error == ENOSYS; }

} // namespace outputplace
