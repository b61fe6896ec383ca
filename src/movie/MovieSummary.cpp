/*
 * Works out how long a movie plays and how large its picture is, and puts these with its name,
 * frame count and file size into one line of text. The functions keep no state: a caller fills a
 * Movie, and Line formats it through SecondsText and BytesText.
 */
#include "movie/MovieSummary.h"

#include <cmath>

namespace summary {

double LengthSeconds(encoder::OutputType type, int frames, int frameRate, float factor)
{
    switch (type) {
    case encoder::OutputType::Gif: return frames * static_cast<double>(factor) / encoder::kGifSeriesRate;
    case encoder::OutputType::Avi:
    case encoder::OutputType::Mp4:
    // The factor plays no part here: 120 frames at a rate of 25 last 4.8 s. A rate of 0 gives 0.0
    // instead of a division by zero.
    case encoder::OutputType::Wmv: return frameRate > 0 ? static_cast<double>(frames) / frameRate : 0.0;
    case encoder::OutputType::WebP:
    case encoder::OutputType::Apng:
    case encoder::OutputType::Fallback: break;
    }
    return frameRate > 0 ? frames * static_cast<double>(factor) / frameRate : 0.0;
}

QSize MovieSize(encoder::OutputType type, const QSize& frameSize, int planWidth, int planHeight)
{
    if (type != encoder::OutputType::Mp4)
        return frameSize;
    // Each side falls back on its own: a plan of 800x0 for 640x480 frames gives 800x480.
    return QSize(planWidth > 0 ? planWidth : frameSize.width(), planHeight > 0 ? planHeight : frameSize.height());
}

QString SecondsText(double seconds)
{
    QString text = QString::number(std::round(seconds * 100.0) / 100.0, 'f', 2);
    // "12.50" becomes "12.5" and "10.00" becomes "10.": the point ends the loop, so the zero of
    // the 10 survives.
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text + " s";
}

QString BytesText(qint64 bytes)
{
    if (bytes < 1000)
        return QString("%1 bytes").arg(bytes);
    const char* const units[] = {"kB", "MB", "GB", "TB"};
    double value = bytes / 1000.0;
    int unit = 0;
    // The bound is 999.95 because one decimal would round anything above it to "1000.0": 999960
    // bytes read "1.0 MB". The limit on unit keeps the index inside the table.
    while (value >= 999.95 && unit < 3) {
        value /= 1000.0;
        ++unit;
    }
    return QString("%1 %2").arg(QString::number(value, 'f', 1), units[unit]);
}

QString Line(const Movie& movie)
{
    QString line = QString("%1: %2 %3").arg(movie.output).arg(movie.frames).arg(movie.frames == 1 ? "frame" : "frames");
    if (movie.size.isValid())
        line += QString(", %1x%2").arg(movie.size.width()).arg(movie.size.height());
    return line + ", " + SecondsText(movie.seconds) + ", " + BytesText(movie.bytes);
}

} // namespace summary
