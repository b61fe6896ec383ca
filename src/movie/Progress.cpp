/*
 * Builds the texts that tell how far staging and encoding have come, and keeps one of them on a
 * terminal line that is overwritten in place. The text functions hold no state; Line remembers
 * whether something is shown and since when. A shown line stays open until Clear wipes it or End
 * moves below it.
 */
#include "movie/Progress.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace progress {

namespace {
const qint64 kRefreshMs = 100;
}

bool ToTerminal() { return ::isatty(STDERR_FILENO) == 1; }

QString StagingText(int staged, int total) { return QString("Staging frames: %1 of %2").arg(staged).arg(total); }

QString EncodingText(int run, int runs, int frame, int frames, qint64 elapsedMs)
{
    const QString seconds = QString::number(elapsedMs / 1000.0, 'f', 1);
    // A negative frame means the position is not known; only the total is named then, and no time
    // left follows.
    const QString position =
        frame >= 0 ? QString("frame %1 of %2").arg(frame).arg(frames) : QString("%1 frames").arg(frames);
    const QString left = TimeLeftText(TimeLeftMs(frame, frames, elapsedMs));
    return QString("Encoder run %1 of %2: %3, %4 s").arg(run).arg(runs).arg(position, seconds)
        + (left.isEmpty() ? QString() : ", " + left);
}

qint64 TimeLeftMs(int framesDone, int frames, qint64 elapsedMs)
{
    if (framesDone <= 0 || framesDone >= frames || elapsedMs <= 0)
        return -1;
    // Multiplying first keeps the precision of whole numbers: 385 of 3000 frames in 22900 ms leave
    // 22900 * 2615 / 385 = 155542 ms, shown as 2 min 36 s.
    return elapsedMs * (frames - framesDone) / framesDone;
}

QString TimeLeftText(qint64 timeLeftMs)
{
    if (timeLeftMs < 0)
        return QString();
    // Frames are still to come: never "0 s".
    const qint64 seconds = std::max<qint64>(1, (timeLeftMs + 999) / 1000);
    if (seconds < 60)
        return QString("about %1 s left").arg(seconds);
    if (seconds < 3600)
        return QString("about %1 min %2 s left").arg(seconds / 60).arg(seconds % 60);
    return QString("about %1 h %2 min left").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

Line::Line()
    : m_enabled(ToTerminal())
{
}

void Line::Show(const QString& text, bool force)
{
    if (!m_enabled)
        return;
    // A text that comes too soon is dropped, not kept for later, so one that must be seen needs
    // force.
    if (!force && m_shown && m_sinceShown.isValid() && m_sinceShown.elapsed() < kRefreshMs)
        return;
    // The carriage return and the erase code wipe the old text, so a shorter one leaves no remains
    // behind it.
    std::fprintf(stderr, "\r\033[K%s", text.toLocal8Bit().constData());
    std::fflush(stderr);
    m_shown = true;
    m_sinceShown.start();
}

void Line::Clear() { Finish("\r\033[K"); }

void Line::End() { Finish("\n"); }

void Line::Finish(const char* ending)
{
    if (!m_enabled || !m_shown)
        return;
    std::fputs(ending, stderr);
    std::fflush(stderr);
    // A second Clear or End now writes nothing, and the next Show appears without waiting for the
    // refresh interval.
    m_shown = false;
}

} // namespace progress
