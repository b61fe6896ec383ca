#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

// A single self-overwriting status line on standard error, shown only when
// standard error is a terminal; otherwise nothing at all is written.
namespace progress {

QString StagingText(int staged, int total);
QString EncodingText(int run, int runs, int frame, int frames, qint64 elapsedMs);

// The frame count of the last statistics line ffmpeg printed ("frame=  57 fps=..."), or -1.
int FrameFromStatistics(const QByteArray& text);

class Line {
public:
    // Enabled when standard error is a terminal.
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
