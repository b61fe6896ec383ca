#pragma once

// The fake encoder (fake_ffmpeg.sh) beside a copy of the tool, and what it
// recorded about each call.

#include <QList>
#include <QString>
#include <QStringList>

namespace e2e {

// Copies the built tool into `folder` (a real copy: the tool looks for its
// encoder beside its own executable file). Returns the copy's path, or an
// empty string on failure.
QString InstallToolCopy(const QString& folder);

// Installs the fake encoder script at `path`, executable or not, and the fake
// ffprobe (fake_ffprobe.sh) beside it.
bool InstallFakeEncoder(const QString& path, bool executable = true);

struct FolderEntry {
    quint64 inode = 0;
    QString cksum; // "-" for anything but a regular file
    QString name;
};

struct EncoderCall {
    QStringList args;
    qint64 pid = 0;
    QString startedAs;      // the path the encoder was started by
    QList<FolderEntry> folder; // the watched folder during the call
    QString stdinState;     // "eof", "answer ...", or empty when not read

    const FolderEntry* entry(const QString& name) const;
    QStringList names() const;
};

// The calls recorded in `recordFolder`, in order.
QList<EncoderCall> RecordedCalls(const QString& recordFolder);

// The CRC that cksum prints for the file, as the fake encoder records it.
QString Cksum(const QString& path);

} // namespace e2e
