#include "movie/GifFrames.h"

#include <QFile>

namespace gif {
namespace {

constexpr qint64 kScreenDescriptorEnd = 13; // "GIF89a" and the 7-byte screen descriptor
constexpr qint64 kScreenFlagsAt = 10;
constexpr qint64 kImageDescriptorBytes = 10; // 0x2C, position and size (8), flags
constexpr unsigned char kExtension = 0x21;
constexpr unsigned char kImage = 0x2C;
constexpr unsigned char kTrailer = 0x3B;

// The size of the colour table that a flags byte announces: 3 bytes for each
// of 2^(N+1) colours when its top bit is set, none otherwise.
qint64 ColourTableBytes(unsigned char flags) { return (flags & 0x80) ? 3 << ((flags & 0x07) + 1) : 0; }

class Walker {
public:
    Walker(const unsigned char* data, qint64 size)
        : m_data(data)
        , m_size(size)
    {
    }

    Frames Walk()
    {
        if (m_size == 0)
            return Failure("the file is empty");
        if (m_size < kScreenDescriptorEnd || !(Starts("GIF87a") || Starts("GIF89a")))
            return Failure("not a GIF file: it does not begin with GIF87a or GIF89a and a screen descriptor");
        qint64 at = kScreenDescriptorEnd + ColourTableBytes(m_data[kScreenFlagsAt]);
        while (at < m_size) {
            const unsigned char block = m_data[at];
            if (block == kTrailer)
                return Frames{m_frames, QString()};
            if (block == kExtension) {
                at = SkipSubBlocks(at + 2);
            } else if (block == kImage) {
                if (at + kImageDescriptorBytes >= m_size)
                    return Cut();
                at = SkipSubBlocks(at + kImageDescriptorBytes + ColourTableBytes(m_data[at + 9]) + 1);
                if (at <= m_size)
                    ++m_frames;
            } else {
                return Failure(QString("block 0x%1 at byte %2 is neither an image, an extension nor the trailer")
                                   .arg(block, 2, 16, QChar('0'))
                                   .arg(at));
            }
        }
        return Cut();
    }

private:
    bool Starts(const char* signature) const
    {
        return QByteArray::fromRawData(reinterpret_cast<const char*>(m_data), 6) == signature;
    }

    // Past the sub-blocks that begin at `at`; beyond the end when they run past it.
    qint64 SkipSubBlocks(qint64 at) const
    {
        while (at < m_size) {
            const unsigned char length = m_data[at];
            ++at;
            if (length == 0)
                return at;
            at += length;
        }
        return m_size + 1;
    }

    Frames Failure(const QString& problem) const { return Frames{m_frames, problem}; }
    Frames Cut() const { return Failure(QString("the file ends at byte %1, before the GIF's trailer").arg(m_size)); }

    const unsigned char* m_data;
    qint64 m_size;
    int m_frames = 0;
};

} // namespace

Frames CountFrames(const QByteArray& bytes)
{
    return Walker(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size()).Walk();
}

Frames CountFramesInFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Frames{0, QString("%1 cannot be opened: %2").arg(path, file.errorString())};
    if (file.size() == 0)
        return CountFrames(QByteArray());
    // Mapped, so that a GIF of any size is walked without a copy.
    const uchar* data = file.map(0, file.size());
    if (!data)
        return CountFrames(file.readAll());
    const Frames counted = Walker(data, file.size()).Walk();
    file.unmap(const_cast<uchar*>(data));
    return counted;
}

} // namespace gif
