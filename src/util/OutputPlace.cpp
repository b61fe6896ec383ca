#include "util/OutputPlace.h"

#include "util/FileState.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace outputplace {

namespace {

// Names already taken are tried again under another unique part; this many
// collisions in a row mean something else is wrong.
constexpr int kAttempts = 100;

// Writes the file's data to the disk, so that after a power cut its name
// never stands for less than the whole file; empty, or the system's reason.
// A file system that keeps nothing to write (EINVAL) is no failure.
QString Flush(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fsutil::SystemReason(errno);
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error == 0 || error == EINVAL ? QString() : fsutil::SystemReason(error);
}

} // namespace

QString TemporaryPathFor(const QString& output, const QString& unique)
{
    const int nameStart = output.lastIndexOf('/') + 1;
    const QString folder = output.left(nameStart);
    const QString name = output.mid(nameStart);
    const int dot = name.lastIndexOf('.');
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    return folder + "." + stem + kMarker + unique + extension;
}

QString RandomUnique(int length)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString unique;
    for (int i = 0; i < length; ++i)
        unique += QChar(kAlphabet[QRandomGenerator::system()->bounded(int(sizeof kAlphabet) - 1)]);
    return unique;
}

bool Taken(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

Reservation Reserve(const QString& output)
{
    Reservation reservation;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        reservation.path = TemporaryPathFor(output, RandomUnique());
        // Only a name nobody held, made here: never a file or a link found there.
        // The mode is that of a file the encoder makes (0666 less the umask).
        const int fd = ::open(QFile::encodeName(reservation.path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            reservation.error.clear();
            return reservation;
        }
        reservation.error = fsutil::SystemReason(errno);
        if (errno != EEXIST)
            break;
    }
    return reservation;
}

bool NoReplaceUnsupported(int error) { return error == EINVAL || error == ENOSYS; }

Move MoveIntoPlace(const QString& temporary, const QString& output, Replacing replacing)
{
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(output);
    const QString unflushed = Flush(from);
    if (!unflushed.isEmpty())
        return {Move::Result::Failed, unflushed};
    if (replacing == Replacing::Allowed) {
        if (::rename(from.constData(), to.constData()) == 0)
            return {Move::Result::Moved, QString()};
        return {Move::Result::Failed, fsutil::SystemReason(errno)};
    }
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return {Move::Result::Moved, QString()};
    if (errno == EEXIST)
        return {Move::Result::OutputExists, QString()};
    if (!NoReplaceUnsupported(errno))
        return {Move::Result::Failed, fsutil::SystemReason(errno)};
    if (::link(from.constData(), to.constData()) != 0) {
        const int error = errno;
        if (error == EEXIST)
            return {Move::Result::OutputExists, QString()};
        return {Move::Result::Failed, fsutil::SystemReason(error)};
    }
    // The movie is in place under both names now; the temporary one goes.
    ::unlink(from.constData());
    return {Move::Result::Moved, QString()};
}

} // namespace outputplace
