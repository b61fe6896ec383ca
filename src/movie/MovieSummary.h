#pragma once

#include "movie/EncoderCommand.h"

#include <QSize>
#include <QString>
#include <QtGlobal>

// The one line that tells a person at a terminal what a successful run made,
// from what the job already knows: the frames it handed over, their size, the
// rate and the time factor, and the size of the file in place.
namespace summary {

// How long the movie plays: a GIF at 25 frames per second times 1/factor,
// AVI, MP4 and WMV at the rate, every other type at the rate times 1/factor.
double LengthSeconds(encoder::OutputType type, int frames, int frameRate, float factor);

// The movie's frame size: an MP4 is scaled to the plan's size (a side of 0
// keeps the frames' own), every other type keeps the frames' size.
QSize MovieSize(encoder::OutputType type, const QSize& frameSize, int planWidth, int planHeight);

// Seconds to the hundredth, without trailing zeros: "12 s", "12.5 s", "0.24 s".
QString SecondsText(double seconds);

// "512 bytes", "48.2 kB", "1.2 MB", "3.4 GB" (powers of 1000).
QString BytesText(qint64 bytes);

struct Movie {
    QString output;
    int frames = 0;
    QSize size; // invalid: not known, left out
    double seconds = 0.0;
    qint64 bytes = 0;
};

// "<output>: 120 frames, 800x600, 4.8 s, 1.2 MB".
QString Line(const Movie& movie);

} // namespace summary
