#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// The files the tool itself writes in its working folder (the run log, the
// encoder's capture files, the lock file). Whatever stands under such a name
// is never followed through a link and never written unless it is a regular
// file, and opening it never waits (a FIFO would block the run for good).
namespace fsutil {

// The kind of entry a file mode names, in words: "a regular file", "a
// symbolic link", "a FIFO", "a folder", "a device", "a socket".
QString KindOf(mode_t mode);

// "<path> is a FIFO, not a regular file".
QString NotARegularFileText(const QString& path, mode_t mode);

// One of the tool's own files, open; closed when the object goes away.
class OwnFile {
public:
    enum class Access { Append, Truncate, ReadWrite, Read };

    // Opens the regular file at `name` (the path as the file system holds
    // it, QFile::encodeName), creating it with `mode` (less the umask) when
    // nothing is there, except for Read, which only opens what is there (a
    // frame read again). Truncate empties it once it is known to be a regular
    // file.
    static OwnFile Open(const QByteArray& name, Access access, mode_t mode = 0666);

    OwnFile() = default;
    ~OwnFile();
    OwnFile(OwnFile&& other) noexcept;
    OwnFile& operator=(OwnFile&& other) noexcept;
    OwnFile(const OwnFile&) = delete;
    OwnFile& operator=(const OwnFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // "/proc/self/fd/N": opening it opens exactly this file, whatever its name holds by then.
    QString path() const;
    // Why it is not open: the entry is no regular file ("<path> is a symbolic
    // link, not a regular file"); empty when it is open or failed otherwise.
    const QString& refusal() const { return m_refusal; }
    // What stood there instead of a regular file ("a FIFO"); empty unless refused.
    const QString& refusedKind() const { return m_refusedKind; }
    // The system's reason for any other failure ("Permission denied").
    const QString& error() const { return m_error; }
    // Hands the descriptor over to the caller, who closes it.
    int release();

private:
    void Refuse(const QString& path, mode_t mode);

    int m_fd = -1;
    QString m_refusal;
    QString m_refusedKind;
    QString m_error;
};

// Makes room for a file a program will write at `path`: a regular file left
// there is removed, so that the program makes a new one. Anything else there
// (a link, a FIFO, a folder) is left alone; the text says what it is. Empty
// when the name is free.
QString ClearForWriting(const QString& path);

} // namespace fsutil
