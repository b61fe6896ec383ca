#include "movie/Watchdog.h"

namespace watchdog {

bool ProgressSeen(const Sample& last, const Sample& now)
{
    return now.errorCaptureSize > last.errorCaptureSize || now.outputCaptureSize > last.outputCaptureSize
        || now.outputSize > last.outputSize || (now.openFrame >= 0 && now.openFrame != last.openFrame);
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

} // namespace watchdog
