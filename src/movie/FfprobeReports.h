#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// ffprobe's answers, read, each beside the argument list that asks for it:
// the list fixes the answer's form (csv, compact) the reader expects.
namespace ffprobe {

// The generic list's container is unknown, so its movie's frames are counted
// afterwards without decoding them: ffprobe's packet count of the first video
// stream.
QStringList PacketCountArgs(const QString& movie);
// The count ffprobe printed for PacketCountArgs, once per section that lists
// the stream; -1 when it printed none, or counts that disagree.
int PacketCount(const QByteArray& probeOutput);
// ffprobe decodes the series the pattern names frame after frame, on one
// thread, and reports each picture it gets (its time stamp, which counts the
// frames from 0) with the warnings and errors the decoder gave for it.
QStringList FrameReportArgs(const QString& pattern);
// ffprobe 5.1 cannot be told which decoder reads a series (it has no
// "-c:v"), so a series whose frames need input options (GIF) cannot be
// reported whole: its frames are reported one by one.
bool SeriesReportedWhole(const QString& frameExtension);
// A frame of the series the decoder could not decode, or decoded while
// complaining, and what it said.
struct DamagedFrame {
    int index = -1; // its position in the series, from 0
    QString said;
};
// The first such frame of a series of `frames` in the report of
// FrameReportArgs: one the report skips, one past its last picture, or one
// with a message; none when every frame came whole.
std::optional<DamagedFrame> FirstDamagedFrame(const QByteArray& report, int frames);

} // namespace ffprobe
