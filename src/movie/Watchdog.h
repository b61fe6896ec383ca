#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Stops an encoder only when it has shown no sign of progress for a while, so
// that a long encode that keeps working always finishes.
namespace watchdog {

// What the runner can see of a running encoder at one moment.
struct Sample {
    qint64 errorCaptureSize = 0;  // its captured standard error
    qint64 outputCaptureSize = 0; // its captured standard output
    qint64 outputSize = -1;       // the file it writes; -1 while absent
    int openFrame = -1;           // number of the frame file it has open; -1: none
    qint64 cpuTicks = -1;         // the processor time it has used, in clock ticks; -1: unknown
};

// Signs of progress from `last` to `now`: either capture grew, the output
// grew, the encoder has another frame file open than the last one seen, or
// it used processor time (a palette run reads every frame before it writes
// anything, and opens each JPEG only for a moment).
bool ProgressSeen(const Sample& last, const Sample& now);

// The processor time, user and system, in the text of /proc/PID/stat (its
// 14th and 15th fields, counted after the name in brackets, which may hold
// blanks and brackets itself); -1 when the text has no such fields.
qint64 CpuTicksFromStat(const QByteArray& stat);

// The processor time a running process has used, in clock ticks, or -1.
qint64 CpuTicksOfProcess(qint64 pid);

// The frame number in the name of a numbered frame file ("_console_pltImgTemp_057.png" -> 57), or -1.
int FrameFromFileName(const QString& fileName, const QString& prefix);

// The highest frame number among the frame files a running process has open, or -1.
int FrameOpenedByProcess(qint64 pid, const QString& prefix);

class Watchdog {
public:
    // limitMs: how long the encoder may go without progress; -1: for ever.
    explicit Watchdog(int limitMs)
        : m_limitMs(limitMs)
    {
    }

    // Takes in what the encoder shows at `nowMs` (since it started); true when
    // it has shown no progress for the whole limit.
    bool Expired(const Sample& now, qint64 nowMs);

private:
    int m_limitMs;
    Sample m_last;
    qint64 m_lastProgressMs = 0;
};

} // namespace watchdog
