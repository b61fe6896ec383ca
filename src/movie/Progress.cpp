#include "movie/Progress.h"

#include <cstdio>

#include <unistd.h>

namespace progress {

namespace {
const qint64 kRefreshMs = 100;
}

QString StagingText(int staged, int total) { return QString("Staging frames: %1 of %2").arg(staged).arg(total); }

QString EncodingText(int run, int runs, int frame, int frames, qint64 elapsedMs)
{
    const QString seconds = QString::number(elapsedMs / 1000.0, 'f', 1);
    const QString position =
        frame >= 0 ? QString("frame %1 of %2").arg(frame).arg(frames) : QString("%1 frames").arg(frames);
    return QString("Encoder run %1 of %2: %3, %4 s").arg(run).arg(runs).arg(position, seconds);
}

int FrameFromStatistics(const QByteArray& text)
{
    const int at = text.lastIndexOf("frame=");
    if (at < 0)
        return -1;
    int i = at + 6;
    while (i < text.size() && text[i] == ' ')
        ++i;
    int value = 0;
    bool any = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 100000000; ++i) {
        value = value * 10 + (text[i] - '0');
        any = true;
    }
    return any ? value : -1;
}

Line::Line()
    : m_enabled(::isatty(STDERR_FILENO) == 1)
{
}

void Line::Show(const QString& text, bool force)
{
    if (!m_enabled)
        return;
    if (!force && m_shown && m_sinceShown.isValid() && m_sinceShown.elapsed() < kRefreshMs)
        return;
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
    m_shown = false;
}

} // namespace progress
