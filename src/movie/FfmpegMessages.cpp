/*
 * Picks single facts out of the text ffmpeg prints on standard error: a frame count, or the one
 * line worth quoting. Fixed markers are searched for in the whole text, and the line is cut out
 * from the marker on. The cause of a failure is found differently: the text is split into lines,
 * each is ranked through an ordered table of rules, and the best rank nearest the end wins.
 * Matching works on the raw bytes, and only the line handed back is decoded as UTF-8. Nothing but
 * constant tables is shared, so the functions can be called in any order.
 */
#include "movie/FfmpegMessages.h"

#include "util/NumberText.h"

#include <climits>
#include <string_view>

namespace ffmpeg {

namespace {

// The text from `at` to the end of its line, trimmed.
QString LineFrom(const QByteArray& text, int at)
{
    int end = at;
    // A bare '\r' ends a line too, since ffmpeg rewrites its statistics line in place with it;
    // stopping at '\n' alone would run several of them together.
    while (end < text.size() && text[end] != '\n' && text[end] != '\r')
        ++end;
    return QString::fromUtf8(text.mid(at, end - at)).trimmed();
}

} // namespace

int FrameFromStatistics(const QByteArray& text)
{
    const QByteArray field = "frame=";
    // The text may hold many statistics lines, and the newest stands last.
    const int at = text.lastIndexOf(field);
    if (at < 0)
        return -1;
    // "frame=  57 fps=...": blanks, then the count.
    numbertext::WholeNumberRules count;
    count.blanksBefore = true;
    count.textAfter = true;
    count.lowest = 0;
    // This bound makes the narrowing to int below lossless; a larger count is refused and ends as
    // -1.
    count.highest = INT_MAX;
    const int from = at + field.size();
    // The view borrows the bytes of `text` without copying them, so it must not outlive this call.
    // When "frame=" ends the text, the view is empty.
    const std::string_view rest(text.constData() + from, static_cast<std::size_t>(text.size() - from));
    return static_cast<int>(numbertext::ReadWholeNumber(rest, count).value_or(-1));
}

QString OutputWriteError(const QByteArray& encoderMessages)
{
    // The order here decides, not the order in the text: a trailer error is returned even when a
    // closing error follows it.
    for (const char* marker : {"Error writing trailer", "Error closing file"}) {
        const int at = encoderMessages.lastIndexOf(marker);
        if (at >= 0)
            return LineFrom(encoderMessages, at);
    }
    return QString();
}

namespace {

enum class Match { Start, Contains, End };

struct MessageRule {
    MessageKind kind;
    Match match;
    // Compared byte for byte, letter case included, which is why the table lists both "Could not"
    // and "could not".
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
    // Each pass drops one sender: "[a @ 0x1] [b @ 0x2] x" becomes "[b @ 0x2] x", then "x".
    while (line.startsWith('[')) {
        const int end = line.indexOf("] ");
        // A '[' that no "] " follows does not lead a sender, so the line stays as it is; without
        // this break the loop would not end properly.
        if (end < 0)
            break;
        line = line.mid(end + 2);
    }
    return line;
}

bool Matches(const QByteArray& text, const MessageRule& rule)
{
    switch (rule.match) {
    case Match::Start: return text.startsWith(rule.text);
    case Match::End: return text.endsWith(rule.text);
    // Leaves the switch for the return below it, so every path gives a value.
    case Match::Contains: break;
    }
    return text.contains(rule.text);
}

} // namespace

// The indent is tested on the line as it came, because trimming would remove the very sign that
// marks it as part of a report.
MessageKind KindOfMessage(const QByteArray& line)
{
    // Indented lines belong to a report ("  Stream #0:0: ...", "    Last message repeated 5 times").
    if (line.trimmed().isEmpty() || line.startsWith(' ') || line.startsWith('\t'))
        return MessageKind::Report;
    const QByteArray text = WithoutSenders(line.trimmed());
    // Table order matters: "Conversion failed!" also contains "failed", and only the earlier
    // follow-up rule keeps it from counting as an error. A new rule must therefore stand before
    // any broader one that matches the same line.
    for (const MessageRule& rule : kMessageRules) {
        if (Matches(text, rule))
            return rule.kind;
    }
    return MessageKind::Other;
}

QString LastErrorLine(const QByteArray& encoderMessages)
{
    // The replacing changes a copy, not the caller's bytes. "\r\n" leaves an extra empty line,
    // which ranks as a report and so is never picked.
    const QList<QByteArray> lines = QByteArray(encoderMessages).replace('\r', '\n').split('\n');
    // The last error; else the last line that is neither a report nor a
    // follow-up; else the last follow-up.
    const MessageKind preferred[] = {MessageKind::Error, MessageKind::Other, MessageKind::FollowUp};
    // One backward pass for each kind, so rank beats position: with "a.png: Permission denied"
    // followed by "Conversion failed!", the first is returned. Reports are not in the list, so
    // text made only of them gives an empty result.
    for (const MessageKind kind : preferred) {
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            // The senders are removed only for the ranking; the line returned still carries them.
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
        // Keeps the smallest position whatever the order of the markers: hits at 40 and then 12
        // give 12. The test for `at < 0` lets the first hit replace the -1.
        if (found >= 0 && (at < 0 || found < at))
            at = found;
    }
    return at;
}

namespace {

// The text from the earliest of the markers to the end of its line, or empty.
QString LineFromFirstMarker(const QByteArray& encoderMessages, const QList<QByteArray>& markers)
{
    // The result begins at the marker, so a sender before it is dropped: "[mjpeg @ 0x1] EOI
    // missing, emulating EOI" gives "EOI missing, emulating EOI".
    const int at = FirstMarkerAt(encoderMessages, markers);
    return at < 0 ? QString() : LineFrom(encoderMessages, at);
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

QString MessageWithoutSenders(const QByteArray& message)
{
    // Trimming has to come first: with a blank in front, the line would not start with '[' and its
    // senders would stay.
    return QString::fromUtf8(WithoutSenders(message.trimmed()));
}

} // namespace ffmpeg
