#include "movie/EncoderCommand.h"

#include "util/ImageFormats.h"

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <locale>
#include <sstream>

namespace encoder {

OutputType OutputTypeForExtension(const std::string& extension)
{
    const std::pair<const char*, OutputType> types[] = {
        {"gif", OutputType::Gif}, {"avi", OutputType::Avi},   {"mp4", OutputType::Mp4},
        {"wmv", OutputType::Wmv}, {"webp", OutputType::WebP}, {"apng", OutputType::Apng}};
    for (const auto& [name, type] : types) {
        if (imageformats::SameExtension(extension.c_str(), name))
            return type;
    }
    return OutputType::Fallback;
}

bool ReplacesExistingOutput(OutputType type) { return type == OutputType::Gif; }

QString ExistingOutputText(const QString& output)
{
    return "the output " + output + " already exists: only a GIF replaces an existing file";
}

QString OutputAppearedText(const QString& output)
{
    return "the output " + output + " already exists: it appeared while this run was encoding, and it stays";
}

QString MoveFailedText(const QString& output, const QString& reason)
{
    return "the movie could not be moved to " + output + ": " + reason;
}

QString NoPlaceBesideText(const QString& output, const QString& reason)
{
    return "the movie cannot be written beside " + output + ": " + reason;
}

QString FormatScaleFactor(float factor)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << static_cast<double>(factor);
    return QString::fromStdString(text.str());
}

void MakeSizeEven(int& width, int& height)
{
    // Unsigned arithmetic: INT_MAX, being odd, wraps to INT_MIN instead of overflowing.
    if (height % 2 != 0)
        height = static_cast<int>(static_cast<unsigned>(height) + 1u);
    if (width % 2 != 0)
        width = static_cast<int>(static_cast<unsigned>(width) + 1u);
}

QString TimeFactorProblem(float factor, OutputType type)
{
    if (type != OutputType::Gif || factor >= kGifSmallestFactor)
        return QString();
    return "-SF " + FormatScaleFactor(factor) + " is below " + FormatScaleFactor(kGifSmallestFactor)
        + ": a GIF shows at most 50 frames per second";
}

QString TimingFilter(const QString& rate, float factor)
{
    const QString f = FormatScaleFactor(factor);
    return "settb=AVTB,setpts=" + f + "*PTS,fps=" + rate + "/" + f;
}

namespace {

QString GifTiming(float factor) { return TimingFilter(QString::number(kGifSeriesRate), factor); }

QString RateTiming(int frameRate, float factor) { return TimingFilter(QString::number(frameRate), factor); }

} // namespace

QStringList GifPaletteArgs(const QString& pattern, float factor, const QString& palette)
{
    return {"-v", "warning", "-i", pattern, "-vf", GifTiming(factor) + ",scale=-1:-1:flags=lanczos,palettegen", "-y",
            palette};
}

QStringList GifPaletteUseArgs(const QString& pattern, const QString& palette, float factor, const QString& output)
{
    return {"-v", "warning", "-i", pattern, "-i", palette, "-lavfi",
            GifTiming(factor) + ",scale=-1:-1:flags=lanczos [x]; [x][1:v] paletteuse", "-y", output};
}

QStringList AviArgs(const QString& pattern, int frameRate, const QString& output)
{
    return {"-framerate", QString::number(frameRate), "-i", pattern, "-q:v", "2", "-c:v", "msmpeg4v3",
            "-pix_fmt", "yuv420p", output};
}

QStringList WmvArgs(const QString& pattern, int frameRate, const QString& output)
{
    return {"-framerate", QString::number(frameRate), "-i", pattern, "-qscale", "1", "-vcodec", "msmpeg4v3",
            output};
}

QStringList Mp4Args(const QString& pattern, int frameRate, int evenWidth, int evenHeight, const QString& output)
{
    return {"-framerate", QString::number(frameRate), "-i", pattern, "-c:v", "libx264", "-vf",
            QString::asprintf("scale=%d:%d", evenWidth, evenHeight), "-pix_fmt", "yuv420p", output};
}

QStringList FallbackArgs(const QString& pattern, int frameRate, float factor, const QString& output)
{
    return {"-r", QString::number(frameRate), "-i", pattern, "-qscale", "1", "-filter:v",
            RateTiming(frameRate, factor), output};
}

QStringList WebpArgs(const QString& pattern, int frameRate, float factor, const QString& output)
{
    // libwebp encodes every frame whole: ffmpeg's default for .webp, libwebp_anim, leaves small changes
    // between frames out and came out both worse (SSIM 0.978 against 0.995) and slower on the same frames.
    return {"-r", QString::number(frameRate), "-i", pattern, "-c:v", "libwebp", "-lossless", "0", "-quality", "90",
            "-compression_level", "4", "-loop", "0", "-filter:v", RateTiming(frameRate, factor), output};
}

QStringList ApngArgs(const QString& pattern, int frameRate, float factor, const QString& output)
{
    QStringList args = FallbackArgs(pattern, frameRate, factor, output);
    args.insert(args.size() - 1, "-plays");
    args.insert(args.size() - 1, "0");
    return args;
}

QStringList FrameInputOptions(const QString& frameExtension)
{
    if (imageformats::SameExtension(frameExtension, "gif"))
        return {"-f", "image2", "-c:v", "gif"};
    return {};
}

namespace {

// The input options go right before the "-i" that reads the pattern.
QStringList WithInputOptions(QStringList args, const QString& pattern, const QStringList& options)
{
    for (int i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "-i" && args[i + 1] == pattern) {
            for (int k = options.size() - 1; k >= 0; --k)
                args.insert(i, options[k]);
            break;
        }
    }
    return args;
}

} // namespace

Plan PlanRuns(OutputType type, const JobValues& v)
{
    // Unlike the input pattern, the palette path holds no number field: ffmpeg
    // reads and writes such a path as it stands, so its "%" stay single.
    const QString palette = AsEncoderPath(v.paletteFile);
    const QString output = AsEncoderPath(v.outputFile);
    Plan plan;
    plan.width = v.width;
    plan.height = v.height;
    // "-v warning" quiets the GIF runs' statistics; every other list prints its frame count.
    switch (type) {
    case OutputType::Gif:
        // The GIF runs print no frame count: the movie is counted afterwards.
        plan.runs = {{GifPaletteArgs(v.pattern, v.factor, palette), v.paletteFile, false},
                     {GifPaletteUseArgs(v.pattern, palette, v.factor, output), v.outputFile, false,
                      FrameCounter::GifBlocks}};
        plan.intermediateFiles = QStringList{v.paletteFile};
        break;
    case OutputType::Avi:
        plan.runs = {{AviArgs(v.pattern, v.frameRate, output), v.outputFile, true}};
        break;
    case OutputType::Wmv:
        plan.runs = {{WmvArgs(v.pattern, v.frameRate, output), v.outputFile, true}};
        break;
    case OutputType::Mp4:
        MakeSizeEven(plan.width, plan.height);
        plan.runs = {{Mp4Args(v.pattern, v.frameRate, plan.width, plan.height, output), v.outputFile, true}};
        break;
    case OutputType::WebP:
        plan.runs = {{WebpArgs(v.pattern, v.frameRate, v.factor, output), v.outputFile, true,
                      FrameCounter::WebpChunks}};
        break;
    case OutputType::Apng:
        plan.runs = {{ApngArgs(v.pattern, v.frameRate, v.factor, output), v.outputFile, true,
                      FrameCounter::Ffprobe}};
        break;
    case OutputType::Fallback:
        // The container is unknown: its movie's frames are counted afterwards.
        plan.runs = {{FallbackArgs(v.pattern, v.frameRate, v.factor, output), v.outputFile, true,
                      FrameCounter::Ffprobe}};
        break;
    }
    plan.framesOfOneSize = type == OutputType::Gif;
    plan.replacesOutput = ReplacesExistingOutput(type);
    const QStringList inputOptions = FrameInputOptions(v.frameExtension);
    for (PlannedRun& run : plan.runs)
        run.args = WithInputOptions(run.args, v.pattern, inputOptions);
    return plan;
}

QString EscapePercent(const QString& path)
{
    QString escaped = path;
    return escaped.replace('%', "%%");
}

QString AsEncoderPath(const QString& path)
{
    if (path.startsWith('/'))
        return path;
    const QString firstSegment = path.section('/', 0, 0);
    if (path.startsWith('-') || firstSegment.contains(':'))
        return "./" + path;
    return path;
}

int EncoderTimeoutMs(const char* text, bool* valid)
{
    *valid = true;
    if (!text)
        return kDefaultTimeoutSeconds * 1000;
    char* end = nullptr;
    errno = 0;
    const long seconds = std::strtol(text, &end, 10);
    const bool wholeNumber = end != text && *end == '\0' && errno == 0 && text[0] >= '0' && text[0] <= '9';
    if (!wholeNumber || seconds > INT_MAX / 1000) {
        *valid = false;
        return kDefaultTimeoutSeconds * 1000;
    }
    return seconds == 0 ? -1 : static_cast<int>(seconds * 1000);
}

} // namespace encoder

namespace encoder {

namespace {

// Reasons for a run to fail about its frames, after every other reason.
QString MissingFramesReason(const RunOutcome& outcome)
{
    if (!outcome.decodeError.isEmpty())
        return "the encoder ended with code 0 but could not decode a frame: " + outcome.decodeError;
    if (outcome.framesReported >= 0 && outcome.framesReported < outcome.framesHandedOver)
        return QString("the encoder ended with code 0 but wrote %1 of %2 frames")
            .arg(outcome.framesReported)
            .arg(outcome.framesHandedOver);
    return QString();
}

QString RunProblemReason(const RunOutcome& outcome)
{
    if (!outcome.started)
        return "the encoder could not be started: " + outcome.startError;
    if (outcome.stopRequested)
        return "the encoder was stopped on request";
    if (outcome.stoppedWithoutProgress)
        return QString("the encoder made no progress for %1 s").arg(outcome.limitMs / 1000);
    if (outcome.crashed)
        return "the encoder was killed by a signal";
    if (outcome.exitCode != 0)
        return QString("the encoder ended with exit code %1").arg(outcome.exitCode)
            + (outcome.lastError.isEmpty() ? QString() : ": " + outcome.lastError);
    if (!outcome.expectedOutput.isEmpty() && !outcome.outputExists)
        return "the encoder ended with code 0 but wrote no output file " + outcome.expectedOutput;
    if (!outcome.expectedOutput.isEmpty() && outcome.outputSize == 0)
        return "the encoder ended with code 0 but left an empty output file " + outcome.expectedOutput;
    if (!outcome.writeError.isEmpty())
        return "the encoder ended with code 0 but could not finish its output: " + outcome.writeError;
    return QString();
}

} // namespace

QString RunFailureReason(const RunOutcome& outcome)
{
    const QString problem = RunProblemReason(outcome);
    return problem.isEmpty() ? MissingFramesReason(outcome) : problem;
}

bool FramesWentMissing(const RunOutcome& outcome)
{
    return RunProblemReason(outcome).isEmpty() && !MissingFramesReason(outcome).isEmpty();
}

QString OutputWriteError(const QByteArray& encoderMessages)
{
    for (const char* marker : {"Error writing trailer", "Error closing file"}) {
        const int at = encoderMessages.lastIndexOf(marker);
        if (at < 0)
            continue;
        int end = at;
        while (end < encoderMessages.size() && encoderMessages[end] != '\n' && encoderMessages[end] != '\r')
            ++end;
        return QString::fromUtf8(encoderMessages.mid(at, end - at)).trimmed();
    }
    return QString();
}

namespace {

enum class Match { Start, Contains, End };

struct MessageRule {
    MessageKind kind;
    Match match;
    const char* text;
};

// How ffmpeg's lines count when the tool looks for why a run failed, matched
// against a line without the "[libx264 @ 0x55d1c0] " that names its sender.
// The first rule that matches decides. Reports (statistics of every encoder,
// the stream listings) come first, then the follow-ups ffmpeg adds as an error
// travels up, then the words of an error.
const MessageRule kMessageRules[] = {
    {MessageKind::Report, Match::Start, "frame="},
    {MessageKind::Report, Match::Start, "size="},
    {MessageKind::Report, Match::Start, "video:"},
    {MessageKind::Report, Match::Start, "ffmpeg version"},
    {MessageKind::Report, Match::Start, "Input #"},
    {MessageKind::Report, Match::Start, "Output #"},
    {MessageKind::Report, Match::Start, "Stream mapping:"},
    {MessageKind::Report, Match::Start, "Press [q]"},
    {MessageKind::Report, Match::Start, "kb/s:"},
    {MessageKind::Report, Match::Start, "frame I:"},
    {MessageKind::Report, Match::Start, "frame P:"},
    {MessageKind::Report, Match::Start, "frame B:"},
    {MessageKind::Report, Match::Start, "mb I "},
    {MessageKind::Report, Match::Start, "mb P "},
    {MessageKind::Report, Match::Start, "mb B "},
    {MessageKind::Report, Match::Start, "consecutive B-frames:"},
    {MessageKind::Report, Match::Start, "8x8 transform"},
    {MessageKind::Report, Match::Start, "coded y,"},
    {MessageKind::Report, Match::Start, "i16 "},
    {MessageKind::Report, Match::Start, "i8 "},
    {MessageKind::Report, Match::Start, "i4 "},
    {MessageKind::Report, Match::Start, "i8c "},
    {MessageKind::Report, Match::Start, "Weighted P-Frames:"},
    {MessageKind::Report, Match::Start, "ref P "},
    {MessageKind::Report, Match::Start, "ref B "},
    {MessageKind::Report, Match::Start, "final ratefactor:"},
    {MessageKind::Report, Match::Start, "using SAR="},
    {MessageKind::Report, Match::Start, "using cpu capabilities:"},
    {MessageKind::Report, Match::Start, "profile "},
    {MessageKind::Report, Match::Start, "264 - core"},
    {MessageKind::Report, Match::Start, "Qavg:"},
    // The image muxer's advice when one file is written (the GIF palette).
    {MessageKind::Report, Match::Contains, "does not contain an image sequence pattern"},
    {MessageKind::Report, Match::Start, "Use a pattern such as"},
    {MessageKind::FollowUp, Match::Start, "Failed to inject frame into filter network"},
    {MessageKind::FollowUp, Match::Start, "Error while processing the decoded data for stream"},
    {MessageKind::FollowUp, Match::Start, "Error initializing output stream"},
    {MessageKind::FollowUp, Match::Start, "Could not write header for output file"},
    {MessageKind::FollowUp, Match::Start, "Conversion failed!"},
    {MessageKind::FollowUp, Match::Start, "Error marking filters as finished"},
    {MessageKind::FollowUp, Match::Start, "Cannot determine format of input stream"},
    {MessageKind::FollowUp, Match::Start, "Error configuring filter graph"},
    {MessageKind::FollowUp, Match::Start, "Error reinitializing filters!"},
    {MessageKind::FollowUp, Match::Start, "Error applying options to the filter"},
    {MessageKind::FollowUp, Match::Start, "Error opening output file"},
    {MessageKind::FollowUp, Match::Start, "Finishing stream"},
    {MessageKind::FollowUp, Match::Start, "Consider increasing the value"},
    {MessageKind::FollowUp, Match::Start, "Nothing was written into output file"},
    // "<path>: Invalid argument" repeats, as a code, the failure told just before.
    {MessageKind::FollowUp, Match::End, ": Invalid argument"},
    {MessageKind::Error, Match::Contains, "No space left on device"},
    {MessageKind::Error, Match::Contains, "Permission denied"},
    {MessageKind::Error, Match::Contains, "Invalid data found"},
    {MessageKind::Error, Match::Contains, "No such file or directory"},
    {MessageKind::Error, Match::Contains, "Read-only file system"},
    {MessageKind::Error, Match::Contains, "Disk quota exceeded"},
    {MessageKind::Error, Match::Contains, "File too large"},
    {MessageKind::Error, Match::Contains, "Is a directory"},
    {MessageKind::Error, Match::Contains, "Not a directory"},
    {MessageKind::Error, Match::Contains, "Not overwriting"},
    {MessageKind::Error, Match::Contains, "Error"},
    {MessageKind::Error, Match::Contains, "error "},
    {MessageKind::Error, Match::Contains, "Unable to"},
    {MessageKind::Error, Match::Contains, "Could not"},
    {MessageKind::Error, Match::Contains, "could not"},
    {MessageKind::Error, Match::Contains, "Cannot"},
    {MessageKind::Error, Match::Contains, "cannot"},
    {MessageKind::Error, Match::Contains, "Invalid"},
    {MessageKind::Error, Match::Contains, "invalid"},
    {MessageKind::Error, Match::Contains, "Unsupported"},
    {MessageKind::Error, Match::Contains, "unsupported"},
    {MessageKind::Error, Match::Contains, "not supported"},
    {MessageKind::Error, Match::Contains, "does not support"},
    {MessageKind::Error, Match::Contains, "not divisible by"},
    {MessageKind::Error, Match::Contains, "Failed"},
    {MessageKind::Error, Match::Contains, "failed"},
    {MessageKind::Error, Match::Contains, "Internal bug"},
    {MessageKind::Error, Match::Contains, "Unknown encoder"},
    {MessageKind::Error, Match::Contains, "Unrecognized option"},
};

// The line without the senders that lead it ("[swscaler @ 0x1] [swscaler @ 0x2] ...").
QByteArray WithoutSenders(QByteArray line)
{
    while (line.startsWith('[')) {
        const int end = line.indexOf("] ");
        if (end < 0)
            break;
        line = line.mid(end + 2);
    }
    return line;
}

bool Matches(const QByteArray& text, const MessageRule& rule)
{
    switch (rule.match) {
    case Match::Start:
        return text.startsWith(rule.text);
    case Match::End:
        return text.endsWith(rule.text);
    case Match::Contains:
        break;
    }
    return text.contains(rule.text);
}

} // namespace

MessageKind KindOfMessage(const QByteArray& line)
{
    // Indented lines belong to a report ("  Stream #0:0: ...", "    Last message repeated 5 times").
    if (line.trimmed().isEmpty() || line.startsWith(' ') || line.startsWith('\t'))
        return MessageKind::Report;
    const QByteArray text = WithoutSenders(line.trimmed());
    for (const MessageRule& rule : kMessageRules) {
        if (Matches(text, rule))
            return rule.kind;
    }
    return MessageKind::Other;
}

QString LastErrorLine(const QByteArray& encoderMessages)
{
    const QList<QByteArray> lines = QByteArray(encoderMessages).replace('\r', '\n').split('\n');
    // The last error; else the last line that is neither a report nor a
    // follow-up; else the last follow-up.
    const MessageKind preferred[] = {MessageKind::Error, MessageKind::Other, MessageKind::FollowUp};
    for (const MessageKind kind : preferred) {
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            if (KindOfMessage(*line) == kind)
                return QString::fromUtf8(line->trimmed());
        }
    }
    return QString();
}

int FirstMarkerAt(const QByteArray& text, const QList<QByteArray>& markers)
{
    int at = -1;
    for (const QByteArray& marker : markers) {
        const int found = text.indexOf(marker);
        if (found >= 0 && (at < 0 || found < at))
            at = found;
    }
    return at;
}

namespace {

// The text from the earliest of the markers to the end of its line, or empty.
QString LineFromFirstMarker(const QByteArray& encoderMessages, const QList<QByteArray>& markers)
{
    const int at = FirstMarkerAt(encoderMessages, markers);
    if (at < 0)
        return QString();
    int end = at;
    while (end < encoderMessages.size() && encoderMessages[end] != '\n' && encoderMessages[end] != '\r')
        ++end;
    return QString::fromUtf8(encoderMessages.mid(at, end - at)).trimmed();
}

} // namespace

QString DecodeErrorLine(const QByteArray& encoderMessages)
{
    return LineFromFirstMarker(encoderMessages, {kDecodeErrorMarker});
}

QString PartialFrameLine(const QByteArray& encoderMessages)
{
    return LineFromFirstMarker(encoderMessages, kPartialFrameMarkers);
}

QStringList PacketCountArgs(const QString& movie)
{
    return {"-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries", "stream=nb_read_packets",
            "-of", "csv=p=0", movie};
}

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
        bool isNumber = false;
        const int value = line.toInt(&isNumber);
        if (!isNumber || value < 0 || (count >= 0 && value != count))
            return -1;
        count = value;
    }
    return count;
}

QString MovieFrameProblem(int packets, int handedOver)
{
    if (packets >= handedOver)
        return QString();
    return QString("the movie holds %1 of %2 frames").arg(packets).arg(handedOver);
}

QStringList FrameReportArgs(const QString& pattern)
{
    return {"-v", "error", "-threads", "1", "-show_log", "24", "-show_entries",
            "frame=best_effort_timestamp:log=message", "-of", "compact", pattern};
}

namespace {

const char* const kNotDecoded = "the decoder could not decode it";

// A decoder's message without the "[mjpeg @ 0x55d1c0] " that names its sender.
QString WithoutSender(QByteArray message)
{
    message = message.trimmed();
    if (message.startsWith('[')) {
        const int end = message.indexOf("] ");
        if (end > 0)
            message = message.mid(end + 2);
    }
    return QString::fromUtf8(message);
}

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
            bool isNumber = false;
            const int index = line.mid(frameStart.size(), fieldEnd < 0 ? -1 : fieldEnd - frameStart.size())
                                  .toInt(&isNumber);
            if (!isNumber)
                return std::nullopt;
            if (index > next)
                return DamagedFrame{next, kNotDecoded};
            next = std::max(next, index + 1);
            const int message = line.indexOf("|" + logStart);
            if (message >= 0)
                return DamagedFrame{index, WithoutSender(line.mid(message + 1 + logStart.size()))};
        } else if (line.startsWith(logStart) && next > 0) {
            return DamagedFrame{next - 1, WithoutSender(line.mid(logStart.size()))};
        }
    }
    if (next < frames)
        return DamagedFrame{next, kNotDecoded};
    return std::nullopt;
}

} // namespace encoder

