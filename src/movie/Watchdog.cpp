#include "movie/Watchdog.h"

#include "movie/FrameNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace watchdog {

bool ProgressSeen(const Sample& last, const Sample& now)
{
    return now.errorCaptureSize > last.errorCaptureSize || now.outputCaptureSize > last.outputCaptureSize
        || now.outputSize > last.outputSize || (now.openFrame >= 0 && now.openFrame != last.openFrame)
        || (last.cpuTicks >= 0 && now.cpuTicks > last.cpuTicks);
}

qint64 CpuTicksFromStat(const QByteArray& stat)
{
    // "PID (NAME) STATE PPID ..." : utime and stime are the 12th and 13th fields after the name.
    const int nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return -1;
    const QList<QByteArray> fields = stat.mid(nameEnd + 1).simplified().split(' ');
    const int userAt = 11;
    const int systemAt = 12;
    if (fields.size() <= systemAt)
        return -1;
    bool userOk = false;
    bool systemOk = false;
    const qint64 user = fields[userAt].toLongLong(&userOk);
    const qint64 system = fields[systemAt].toLongLong(&systemOk);
    return userOk && systemOk && user >= 0 && system >= 0 ? user + system : -1;
}

qint64 CpuTicksOfProcess(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    return CpuTicksFromStat(stat.readAll());
}

bool Watchdog::Expired(const Sample& now, qint64 nowMs)
{
    if (ProgressSeen(m_last, now))
        m_lastProgressMs = nowMs;
    // Sizes follow the files down as well (a truncated capture grows again);
    // the open frame is the last one seen, as most moments show none open.
    const int openFrame = now.openFrame >= 0 ? now.openFrame : m_last.openFrame;
    m_last = now;
    m_last.openFrame = openFrame;
    return m_limitMs >= 0 && nowMs - m_lastProgressMs >= m_limitMs;
}

int FrameFromFileName(const QString& fileName, const QString& prefix)
{
    const std::optional<framenames::NumberedNameParts> parts = framenames::SplitNumberedName(fileName, prefix);
    if (!parts)
        return -1;
    bool ok = false;
    const int number = parts->number.toInt(&ok);
    return ok ? number : -1;
}

int FrameOpenedByProcess(qint64 pid, const QString& prefix)
{
    const QDir descriptors(QString("/proc/%1/fd").arg(pid));
    int highest = -1;
    for (const QString& fd : descriptors.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        const QString target = QFileInfo(descriptors.filePath(fd)).symLinkTarget();
        highest = std::max(highest, FrameFromFileName(QFileInfo(target).fileName(), prefix));
    }
    return highest;
}

} // namespace watchdog
