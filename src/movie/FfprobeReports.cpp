#include "movie/FfprobeReports.h"

#include "movie/EncoderCommand.h"
#include "movie/FfmpegMessages.h"
#include "util/NumberText.h"

#include <algorithm>
#include <climits>

namespace ffprobe {

QStringList PacketCountArgs(const QString& movie)
{
    return {"-v",
            "error",
            "-select_streams",
            "v:0",
            "-count_packets",
            "-show_entries",
            "stream=nb_read_packets",
            "-of",
            "csv=p=0",
            movie};
}

namespace {

// How ffprobe writes a number (a sign allowed, as Qt's reading took it), within `lowest` and an int.
numbertext::WholeNumberRules ProbeNumber(long long lowest)
{
    numbertext::WholeNumberRules rules;
    rules.sign = true;
    rules.lowest = lowest;
    rules.highest = INT_MAX;
    return rules;
}

const numbertext::WholeNumberRules kCount = ProbeNumber(0);
const numbertext::WholeNumberRules kTimestamp = ProbeNumber(INT_MIN);

} // namespace

int PacketCount(const QByteArray& probeOutput)
{
    // A container with programs (MPEG-TS) has the stream listed again in each
    // program's section, and csv adds a comma for the empty nested sections:
    // every line that is not empty must give the same count.
    int count = -1;
    for (QByteArray line : probeOutput.split('\n')) {
        line = line.trimmed();
        while (line.endsWith(','))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const std::optional<long long> value = numbertext::ReadWholeNumber(line.toStdString(), kCount);
        if (!value || (count >= 0 && *value != count))
            return -1;
        count = static_cast<int>(*value);
    }
    return count;
}

QStringList FrameReportArgs(const QString& pattern)
{
    return {"-v",        "error",   "-threads",      "1",
            "-show_log", "24",      "-show_entries", "frame=best_effort_timestamp:log=message",
            "-of",       "compact", pattern};
}

bool SeriesReportedWhole(const QString& frameExtension) { return encoder::FrameInputOptions(frameExtension).isEmpty(); }

namespace {

const char* const kNotDecoded = "the decoder could not decode it";

} // namespace

std::optional<DamagedFrame> FirstDamagedFrame(const QByteArray& report, int frames)
{
    // "frame|best_effort_timestamp=5|log|message=[mjpeg @ 0x1] overread 8", and
    // "log|message=..." on a line of its own for each further message.
    const QByteArray frameStart = "frame|best_effort_timestamp=";
    const QByteArray logStart = "log|message=";
    int next = 0; // the position of the frame the next picture should be
    for (const QByteArray& line : report.split('\n')) {
        if (line.startsWith(frameStart)) {
            const int fieldEnd = line.indexOf('|', frameStart.size());
            const std::optional<long long> timestamp = numbertext::ReadWholeNumber(
                line.mid(frameStart.size(), fieldEnd < 0 ? -1 : fieldEnd - frameStart.size()).trimmed().toStdString(),
                kTimestamp);
            if (!timestamp)
                return std::nullopt;
            const int index = static_cast<int>(*timestamp);
            if (index > next)
                return DamagedFrame{next, kNotDecoded};
            next = std::max(next, index + 1);
            const int message = line.indexOf("|" + logStart);
            if (message >= 0)
                return DamagedFrame{index, ffmpeg::MessageWithoutSenders(line.mid(message + 1 + logStart.size()))};
        } else if (line.startsWith(logStart) && next > 0) {
            return DamagedFrame{next - 1, ffmpeg::MessageWithoutSenders(line.mid(logStart.size()))};
        }
    }
    if (next < frames)
        return DamagedFrame{next, kNotDecoded};
    return std::nullopt;
}

} // namespace ffprobe
