#include "movie/WebpFrames.h"

#include <QFile>
#include <QList>
#include <QtEndian>

#include <webp/demux.h>

#include <cstring>
#include <memory>

namespace webp {
namespace {

constexpr qint64 kRiffHeaderBytes = 12; // "RIFF", size, "WEBP"
constexpr qint64 kRiffSizeCovers = 8;   // the RIFF size counts from "WEBP" on
constexpr char kAnmfDisposeToBackground = 0x01;

// Bytes the demuxer reads; they stay the caller's.
struct Data {
    const uchar* bytes = nullptr;
    qint64 size = 0;
};

using Demuxer = std::unique_ptr<WebPDemuxer, decltype(&WebPDemuxDelete)>;

// The demuxer over the data, however far it got, and how far that was.
struct Demuxed {
    Demuxer demux{nullptr, &WebPDemuxDelete};
    WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
};

Demuxed Demux(const Data& data)
{
    const WebPData webpData{data.bytes, static_cast<size_t>(data.size)};
    Demuxed demuxed;
    demuxed.demux.reset(WebPDemuxPartial(&webpData, &demuxed.state));
    return demuxed;
}

bool HasWebpHeader(const Data& data)
{
    return data.size >= kRiffHeaderBytes && std::memcmp(data.bytes, "RIFF", 4) == 0
        && std::memcmp(data.bytes + 8, "WEBP", 4) == 0;
}

// Where the RIFF size says the WebP data ends; the header must be there.
qint64 RiffEnd(const Data& data) { return kRiffSizeCovers + qFromLittleEndian<quint32>(data.bytes + 4); }

bool IsAnimation(WebPDemuxer* demux) { return (WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & ANIMATION_FLAG) != 0; }

// Calls `visit` with each frame the demuxer has, whole or cut short.
template <typename Visit> void ForEachFrame(WebPDemuxer* demux, Visit visit)
{
    WebPIterator frame;
    if (!WebPDemuxGetFrame(demux, 1, &frame))
        return;
    do
        visit(frame);
    while (WebPDemuxNextFrame(&frame));
    WebPDemuxReleaseIterator(&frame);
}

int CompleteFrames(WebPDemuxer* demux)
{
    int complete = 0;
    ForEachFrame(demux, [&complete](const WebPIterator& frame) { complete += frame.complete ? 1 : 0; });
    return complete;
}

std::optional<int> LoopCountOf(WebPDemuxer* demux)
{
    if (!demux || !IsAnimation(demux))
        return std::nullopt;
    return static_cast<int>(WebPDemuxGetI(demux, WEBP_FF_LOOP_COUNT));
}

Frames Refused(const Data& data)
{
    if (data.size == 0)
        return Frames{Kind::NotWebp, 0, std::nullopt, "the file is empty"};
    if (!HasWebpHeader(data))
        return Frames{Kind::NotWebp, 0, std::nullopt, "not a RIFF WebP file: it does not begin with RIFF <size> WEBP"};
    return Frames{Kind::NotWebp, 0, std::nullopt,
                  QString("libwebp cannot read its WebP data (RIFF size %1, %2 bytes in the file)")
                      .arg(RiffEnd(data) - kRiffSizeCovers)
                      .arg(data.size)};
}

Frames Read(const Data& data)
{
    const Demuxed demuxed = Demux(data);
    WebPDemuxer* demux = demuxed.demux.get();
    if (demuxed.state == WEBP_DEMUX_DONE) {
        const int frames = static_cast<int>(WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT));
        return Frames{IsAnimation(demux) ? Kind::Animated : Kind::Still, frames, LoopCountOf(demux), QString()};
    }
    // The demuxer waits for more data where a file is cut short: where the
    // RIFF size goes past its end.
    if (demuxed.state == WEBP_DEMUX_PARSE_ERROR || !HasWebpHeader(data) || RiffEnd(data) <= data.size)
        return Refused(data);
    return Frames{Kind::Truncated, demux ? CompleteFrames(demux) : 0, LoopCountOf(demux),
                  QString("the file ends at byte %1, before the end its RIFF size gives (byte %2)")
                      .arg(data.size)
                      .arg(RiffEnd(data))};
}

QString CannotBeOpened(const QFile& file)
{
    return QString("%1 cannot be opened: %2").arg(file.fileName(), file.errorString());
}

QString CannotBeRead(const QFile& file)
{
    return QString("%1 cannot be read: %2").arg(file.fileName(), file.errorString());
}

// The file's bytes mapped into memory while it lives; an empty file maps to no bytes.
class MappedFile {
public:
    explicit MappedFile(QFile& file)
        : m_file(file)
    {
        m_data.size = file.size();
        if (m_data.size > 0)
            m_data.bytes = file.map(0, m_data.size);
    }
    ~MappedFile()
    {
        if (m_data.bytes)
            m_file.unmap(const_cast<uchar*>(m_data.bytes));
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool ok() const { return m_data.size == 0 || m_data.bytes; }
    const Data& data() const { return m_data; }

private:
    QFile& m_file;
    Data m_data;
};

// Where each frame's flags byte is, and what it becomes; none when the data
// is no whole animation. The flags byte comes right before the frame's image
// in its ANMF chunk; each one is checked against what the demuxer read from it.
struct FlagsByte {
    qint64 at = 0;
    char marked = 0;
};

std::optional<QList<FlagsByte>> FlagsToMark(const Data& data)
{
    const Demuxed demuxed = Demux(data);
    if (demuxed.state != WEBP_DEMUX_DONE || !IsAnimation(demuxed.demux.get()))
        return QList<FlagsByte>();
    QList<FlagsByte> marks;
    bool agree = true;
    ForEachFrame(demuxed.demux.get(), [&](const WebPIterator& frame) {
        const qint64 at = frame.fragment.bytes - data.bytes - 1;
        const char flags = at >= 0 ? static_cast<char>(data.bytes[at]) : 0;
        agree = agree && at >= 0 && ((flags & kAnmfDoNotBlend) != 0) == (frame.blend_method == WEBP_MUX_NO_BLEND)
            && ((flags & kAnmfDisposeToBackground) != 0) == (frame.dispose_method == WEBP_MUX_DISPOSE_BACKGROUND);
        marks.append({at, static_cast<char>(flags | kAnmfDoNotBlend)});
    });
    return agree ? std::optional(marks) : std::nullopt;
}

} // namespace

Frames CountFrames(const QByteArray& bytes)
{
    return Read(Data{reinterpret_cast<const uchar*>(bytes.constData()), bytes.size()});
}

Frames CountFramesInFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Frames{Kind::Unreadable, 0, std::nullopt, CannotBeOpened(file)};
    const MappedFile mapped(file);
    if (!mapped.ok())
        return Frames{Kind::Unreadable, 0, std::nullopt, CannotBeRead(file)};
    return Read(mapped.data());
}

QString MarkFramesNotBlended(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return CannotBeOpened(file);
    std::optional<QList<FlagsByte>> marks;
    {
        const MappedFile mapped(file);
        if (!mapped.ok())
            return CannotBeRead(file);
        marks = FlagsToMark(mapped.data());
    }
    if (!marks)
        return QString("the frames of %1 could not be marked not to blend: their flags are not where libwebp read them")
            .arg(path);
    for (const FlagsByte& mark : *marks) {
        if (!file.seek(mark.at) || !file.putChar(mark.marked))
            return QString("the frames of %1 could not be marked not to blend: %2").arg(path, file.errorString());
    }
    return QString();
}

} // namespace webp
