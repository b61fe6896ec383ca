#include "movie/WebpFrames.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <functional>

namespace webp {
namespace {

constexpr qint64 kRiffHeaderBytes = 12; // "RIFF", size, "WEBP"
constexpr qint64 kRiffSizeCovers = 8;   // the RIFF size counts from "WEBP" on
constexpr qint64 kChunkHeaderBytes = 8; // FourCC, payload size
constexpr int kLoopCountAt = 4;         // in the ANIM payload, after the background colour
constexpr int kLoopCountBytes = 2;

// Up to `length` bytes at `offset`; fewer where the data ends.
using ReadAt = std::function<QByteArray(qint64 offset, qint64 length)>;

// What the chunks walked so far hold.
struct Tally {
    int anmf = 0;
    bool anim = false;
    bool image = false; // a VP8 or VP8L chunk at the top level
    std::optional<int> loopCount;
    QList<qint64> anmfPayloads; // where each ANMF chunk's payload begins
};

bool IsAnimation(const Tally& tally) { return tally.anmf > 0 || tally.anim; }

int FramesOf(const Tally& tally)
{
    if (IsAnimation(tally))
        return tally.anmf;
    return tally.image ? 1 : 0;
}

Frames Failure(Kind kind, const Tally& tally, const QString& problem)
{
    return Frames{kind, kind == Kind::Truncated ? FramesOf(tally) : 0, tally.loopCount, problem};
}

// A FourCC for a message: printable ASCII as it is, anything else as "?".
QString Printable(const QByteArray& fourCC)
{
    QString text;
    for (const char c : fourCC)
        text += (c >= 0x20 && c < 0x7f) ? QChar(c) : QChar('?');
    return text;
}

quint32 LittleEndian32(const QByteArray& bytes, int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); }

bool IsWebpHeader(const QByteArray& header)
{
    return header.size() == kRiffHeaderBytes && header.startsWith("RIFF") && header.mid(8, 4) == "WEBP";
}

// Takes note of one chunk of the top level.
void Note(Tally& tally, const QByteArray& fourCC, qint64 payloadAt, qint64 payloadSize, const ReadAt& readAt)
{
    if (fourCC == "ANMF") {
        ++tally.anmf;
        if (payloadSize > kAnmfFlagsAt)
            tally.anmfPayloads.append(payloadAt);
    } else if (fourCC == "VP8 " || fourCC == "VP8L") {
        tally.image = true;
    } else if (fourCC == "ANIM" && !tally.anim) {
        tally.anim = true;
        if (payloadSize >= kLoopCountAt + kLoopCountBytes) {
            const QByteArray loop = readAt(payloadAt + kLoopCountAt, kLoopCountBytes);
            if (loop.size() == kLoopCountBytes)
                tally.loopCount = qFromLittleEndian<quint16>(loop.constData());
        }
    }
}

Frames Verdict(const Tally& tally)
{
    if (!IsAnimation(tally) && !tally.image)
        return Failure(Kind::NotWebp, tally, "no image chunk (VP8, VP8L or ANMF) in the WebP data");
    return Frames{IsAnimation(tally) ? Kind::Animated : Kind::Still, FramesOf(tally), tally.loopCount, QString()};
}

// Walks the chunks from the RIFF header up to `end`, taking note of each;
// the problem when one does not fit, empty when all do.
QString WalkChunks(qint64 end, const ReadAt& readAt, Tally& tally)
{
    for (qint64 offset = kRiffHeaderBytes; offset < end;) {
        const QByteArray header = readAt(offset, kChunkHeaderBytes);
        if (end - offset < kChunkHeaderBytes || header.size() < kChunkHeaderBytes)
            return QString("the chunk header at offset %1 is cut off at byte %2").arg(offset).arg(end);
        const QByteArray fourCC = header.left(4);
        const qint64 size = LittleEndian32(header, 4);
        const qint64 next = offset + kChunkHeaderBytes + size + (size & 1);
        if (next > end)
            return QString("chunk %1 at offset %2 of %3 bytes runs past the end of the data at byte %4")
                .arg(Printable(fourCC))
                .arg(offset)
                .arg(size)
                .arg(end);
        Note(tally, fourCC, offset + kChunkHeaderBytes, size, readAt);
        offset = next;
    }
    return QString();
}

Frames Walk(qint64 fileSize, const ReadAt& readAt, Tally& tally)
{
    if (fileSize == 0)
        return Failure(Kind::NotWebp, tally, "the file is empty");
    const QByteArray riff = readAt(0, kRiffHeaderBytes);
    if (!IsWebpHeader(riff))
        return Failure(Kind::NotWebp, tally, "not a RIFF WebP file: it does not begin with RIFF <size> WEBP");
    const qint64 riffEnd = kRiffSizeCovers + LittleEndian32(riff, 4);
    if (riffEnd < kRiffHeaderBytes)
        return Failure(
            Kind::NotWebp, tally,
            QString("not a RIFF WebP file: its RIFF size %1 is too small to hold WEBP").arg(riffEnd - kRiffSizeCovers));
    const QString problem = WalkChunks(std::min(riffEnd, fileSize), readAt, tally);
    if (!problem.isEmpty())
        return Failure(Kind::Truncated, tally, problem);
    if (riffEnd > fileSize)
        return Failure(Kind::Truncated, tally,
                       QString("the file ends at byte %1, before the end its RIFF size gives (byte %2)")
                           .arg(fileSize)
                           .arg(riffEnd));
    return Verdict(tally);
}

Frames WalkFile(QFile& file, Tally& tally)
{
    return Walk(
        file.size(),
        [&file](qint64 offset, qint64 length) { return file.seek(offset) ? file.read(length) : QByteArray(); }, tally);
}

QString CannotBeOpened(const QFile& file)
{
    return QString("%1 cannot be opened: %2").arg(file.fileName(), file.errorString());
}

} // namespace

Frames CountFrames(const QByteArray& bytes)
{
    Tally tally;
    return Walk(
        bytes.size(),
        [&bytes](qint64 offset, qint64 length) {
            return offset < bytes.size() ? bytes.mid(static_cast<int>(offset), static_cast<int>(length)) : QByteArray();
        },
        tally);
}

Frames CountFramesInFile(const QString& path)
{
    QFile file(path);
    // Unbuffered: each read takes the few bytes asked for, not a buffer's worth.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return Frames{Kind::Unreadable, 0, std::nullopt, CannotBeOpened(file)};
    Tally tally;
    return WalkFile(file, tally);
}

QString MarkFramesNotBlended(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return CannotBeOpened(file);
    Tally tally;
    const Frames frames = WalkFile(file, tally);
    if (frames.kind != Kind::Animated)
        return QString();
    for (const qint64 payload : tally.anmfPayloads) {
        char flags = 0;
        if (!file.seek(payload + kAnmfFlagsAt) || !file.getChar(&flags) || !file.seek(payload + kAnmfFlagsAt)
            || !file.putChar(char(flags | kAnmfDoNotBlend)))
            return QString("the frames of %1 could not be marked not to blend: %2").arg(path, file.errorString());
    }
    return QString();
}

} // namespace webp
