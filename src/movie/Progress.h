#pragma once

#include <QElapsedTimer>
#include <QString>

// A single self-overwriting status line on standard error, shown only when
// standard error is a terminal; otherwise nothing at all is written.
namespace progress {

// True when standard error is a terminal: the line, and the other words for
// a person there, are shown only then.
bool ToTerminal();

QString StagingText(int staged, int total);
// "Encoder run 1 of 1: frame 385 of 3000, 22.9 s, about 2 min 36 s left"; the
// time left once there is something to estimate it from.
QString EncodingText(int run, int runs, int frame, int frames, qint64 elapsedMs);

// The time an encoder run still needs, at the pace of the frames done so far;
// -1 while there is nothing to estimate from (no frame done, no time gone)
// and once every frame is done.
qint64 TimeLeftMs(int framesDone, int frames, qint64 elapsedMs);
// "about 45 s left", "about 2 min 36 s left", "about 1 h 5 min left"
// (seconds rounded up, at least 1); empty for -1.
QString TimeLeftText(qint64 timeLeftMs);

class Line {
public:
    // Enabled when standard error is a terminal (ToTerminal).
    Line();

    bool enabled() const { return m_enabled; }
    // Shows the text unless the line was updated very recently; `force` always shows it.
    void Show(const QString& text, bool force = false);
    void Clear();
    // Leaves the line as it stands and moves to the next one (a run that is stopped).
    void End();

private:
    void Finish(const char* ending);
    bool m_enabled;
    bool m_shown = false;
    QElapsedTimer m_sinceShown;
};

} // namespace progress
