/*
 * Decides whether a running encoder has gone too long without a sign of progress. The caller fills
 * a Sample, for which the /proc readers here supply the processor time and the open frame, and
 * passes it to Expired with the time since the start. Expired compares it with the sample before
 * and moves the time of the last progress forward. Values that cannot be read are -1.
 */
#include "movie/Watchdog.h"

#include "movie/FrameNames.h"
#include "util/NumberText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace watchdog {

bool ProgressSeen(const Sample& last, const Sample& now)
{
    // An output file that appears counts as growth, even when empty, as its size goes from -1 to
    // 0. Processor time counts only when the earlier value was known, so a first reading is no
    // progress in itself.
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
    // The list starts at the state, field 3 of the whole text, so field 14 has index 11.
    const int userAt = 11;
    const int systemAt = 12;
    if (fields.size() <= systemAt)
        return -1;
    numbertext::WholeNumberRules ticks;
    ticks.sign = true;
    ticks.lowest = 0;
    const std::optional<long long> user = numbertext::ReadWholeNumber(fields[userAt].toStdString(), ticks);
    const std::optional<long long> system = numbertext::ReadWholeNumber(fields[systemAt].toStdString(), ticks);
    return user && system ? *user + *system : -1;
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
    // This comparison must come before m_last is overwritten, or the sample would be compared with
    // itself.
    if (ProgressSeen(m_last, now))
        m_lastProgressMs = nowMs;
    // Sizes follow the files down as well (a truncated capture grows again);
    // the open frame is the last one seen, as most moments show none open.
    const int openFrame = now.openFrame >= 0 ? now.openFrame : m_last.openFrame;
    m_last = now;
    m_last.openFrame = openFrame;
    // With a limit of 60000 ms and the last progress at 5000, this turns true at 65000. A negative
    // limit never expires.
    return m_limitMs >= 0 && nowMs - m_lastProgressMs >= m_limitMs;
}

int FrameFromFileName(const QString& fileName, const QString& prefix)
{
    const std::optional<framenames::NumberedNameParts> parts = framenames::SplitNumberedName(fileName, prefix);
    return parts ? framenames::NumberOf(parts->number).value_or(-1) : -1;
}

int FrameOpenedByProcess(qint64 pid, const QString& prefix)
{
    const QDir descriptors(QString("/proc/%1/fd").arg(pid));
    int highest = -1;
    for (const QString& fd : descriptors.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        // Entries here are links to what the process has open. Targets that are not numbered
        // frames yield -1 and leave the highest number as it was; a process that is gone has no
        // entries, so the result is -1.
        const QString target = QFileInfo(descriptors.filePath(fd)).symLinkTarget();
        highest = std::max(highest, FrameFromFileName(QFileInfo(target).fileName(), prefix));
    }
    return highest;
}

} // namespace watchdog
