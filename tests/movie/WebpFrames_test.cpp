#include "movie/WebpFrames.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace webp {

void PrintTo(Kind kind, std::ostream* out)
{
    const char* names[] = {"Unreadable", "NotWebp", "Truncated", "Still", "Animated"};
    *out << names[static_cast<int>(kind)];
}

} // namespace webp

namespace {

// ---------------------------------------------------------------------------
// WebP files assembled from chunks.

QByteArray Le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray Le16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// FourCC, payload size, payload, and a pad byte after an odd payload.
QByteArray Chunk(const char* fourCC, const QByteArray& payload)
{
    QByteArray chunk = QByteArray(fourCC) + Le32(static_cast<quint32>(payload.size())) + payload;
    if (payload.size() % 2 != 0)
        chunk += '\0';
    return chunk;
}

// A RIFF WebP of the chunks, with a RIFF size of its own choosing.
QByteArray RiffSized(quint32 riffSize, const QByteArray& chunks) { return "RIFF" + Le32(riffSize) + "WEBP" + chunks; }

// A RIFF WebP of the chunks, with the right RIFF size.
QByteArray Riff(const QByteArray& chunks) { return RiffSized(static_cast<quint32>(4 + chunks.size()), chunks); }

// Images of one pixel as libwebp encodes them: the demuxer reads each
// frame's bitstream header.
const QByteArray kLossy(
    "\xd0\x01\x00\x9d\x01\x2a\x01\x00\x01\x00\x02\x00\x34\x25\xa0\x02\x74\xba\x01\xf8\x00\x03"
    "\xb0\x00\xfe\xef\xde\x5f\xff\x20\xb9\x61\x75\xc8\xd7\xfe\xca\xc7\xd2\xb1\xf4\xac\x7f\x0a\x80\x00",
    46);
const QByteArray kLossless("\x2f\x00\x00\x00\x00\x07\x50\x94\x22\x57\xa1\xff\x81\x88\xe8\x7f\x00", 17);

constexpr char kAnimationAndAlpha = 0x12;
constexpr char kColourProfile = 0x20;

// The flags, then a canvas of one pixel.
QByteArray Vp8x(char flags = kAnimationAndAlpha) { return Chunk("VP8X", QByteArray(1, flags) + QByteArray(9, '\0')); }

QByteArray Anim(quint16 loopCount) { return Chunk("ANIM", Le32(0xffffffff) + Le16(loopCount)); }

// One frame: offset, size (one pixel), duration, flags (16 bytes), then its image.
QByteArray Anmf(const QByteArray& image = Chunk("VP8 ", kLossy)) { return Chunk("ANMF", QByteArray(16, '\0') + image); }

// VP8X (12..30), ANIM (30..44), then frames of 78 bytes each from 44 on,
// laid out as ffmpeg writes them.
QByteArray Animation(int frames, quint16 loopCount = 0)
{
    QByteArray chunks = Vp8x() + Anim(loopCount);
    for (int i = 0; i < frames; ++i)
        chunks += Anmf();
    return Riff(chunks);
}
constexpr int kFirstFrameAt = 44;
constexpr int kFrameBytes = 78;
constexpr int FrameAt(int index) { return kFirstFrameAt + index * kFrameBytes; }
// The flags byte of a frame, after its chunk header and 15 bytes of its payload.
constexpr int FlagsAt(int index) { return FrameAt(index) + 8 + 15; }

QByteArray WithChunkSize(QByteArray file, int chunkAt, quint32 size)
{
    qToLittleEndian(size, file.data() + chunkAt + 4);
    return file;
}

// An odd payload as the last chunk, without its pad byte, and a RIFF size to match.
QByteArray WithoutLastPad()
{
    const QByteArray chunks = Vp8x() + Anim(0) + Anmf() + Chunk("XMP ", "abc");
    const QByteArray unpadded = chunks.left(chunks.size() - 1);
    return RiffSized(static_cast<quint32>(4 + unpadded.size()), unpadded);
}

struct Case {
    const char* name;
    QByteArray bytes;
    webp::Kind kind;
    int frames;
    std::optional<int> loopCount;
    const char* problemHas; // for the failures: a part of the problem text
};

std::vector<Case> Cases()
{
    using webp::Kind;
    const QByteArray three = Animation(3);
    const QByteArray anmfInPayloads =
        Riff(Vp8x() + Anim(0) + Chunk("XMP ", "<x>ANMF ANMF</x>") + Anmf() + Chunk("EXIF", "ANMF!"));
    const QByteArray oddChunks = Riff(Vp8x() + Anim(0) + Chunk("ICCP", "abc") + Anmf(Chunk("VP8L", kLossless))
                                      + Chunk("XMP ", "1234567") + Anmf());
    const char* refused = "libwebp cannot read its WebP data";
    return {
        // What the encoder writes.
        {"animated, three frames, loops forever", three, Kind::Animated, 3, 0, ""},
        {"loop count read little-endian", Animation(2, 0x0102), Kind::Animated, 2, 258, ""},
        {"still lossy", Riff(Chunk("VP8 ", kLossy)), Kind::Still, 1, std::nullopt, ""},
        {"still lossless, odd payload", Riff(Chunk("VP8L", kLossless)), Kind::Still, 1, std::nullopt, ""},
        {"still with VP8X and a colour profile",
         Riff(Vp8x(kColourProfile) + Chunk("ICCP", "icc") + Chunk("VP8 ", kLossy)), Kind::Still, 1, std::nullopt, ""},
        // Read by the chunks' sizes: "ANMF" inside payloads is no frame, odd payloads are padded.
        {"ANMF inside payloads is no frame", anmfInPayloads, Kind::Animated, 1, 0, ""},
        {"odd-sized chunks padded to even", oddChunks, Kind::Animated, 2, 0, ""},
        // Cut off: the frames before the cut.
        {"cut inside the third frame", three.left(FrameAt(2) + 20), Kind::Truncated, 2, 0,
         "file ends at byte 220, before the end its RIFF size gives (byte 278)"},
        {"cut inside a chunk header", three.left(FrameAt(2) + 4), Kind::Truncated, 2, 0, "file ends at byte 204"},
        {"cut between frames: the RIFF size gives more", three.left(FrameAt(2)), Kind::Truncated, 2, 0,
         "file ends at byte 200"},
        // Bytes after the RIFF size are not the file's WebP data.
        {"bytes after the RIFF size are left alone", Animation(2) + Anmf() + "tail", Kind::Animated, 2, 0, ""},
        // Refused by the demuxer.
        {"animated without a frame", Animation(0), Kind::NotWebp, 0, std::nullopt, refused},
        {"ANIM too short to hold a loop count", Riff(Vp8x() + Chunk("ANIM", "\xff\xff\xff\xff") + Anmf()),
         Kind::NotWebp, 0, std::nullopt, refused},
        {"a chunk size past the end", WithChunkSize(three, FrameAt(2), 0xffffffff), Kind::NotWebp, 0, std::nullopt,
         refused},
        {"the last odd chunk without its pad byte", WithoutLastPad(), Kind::NotWebp, 0, std::nullopt, refused},
        {"the RIFF size ends inside a chunk", RiffSized(FrameAt(2) + 20 - 8, three.mid(12)), Kind::NotWebp, 0,
         std::nullopt, "RIFF size 212"},
        {"a frame whose image is no VP8 bitstream", Riff(Vp8x() + Anim(0) + Anmf(Chunk("VP8 ", QByteArray(10, 'v')))),
         Kind::NotWebp, 0, std::nullopt, refused},
        {"no image chunk", Riff(Vp8x(kColourProfile) + Chunk("EXIF", "exif")), Kind::NotWebp, 0, std::nullopt, refused},
        {"RIFF size 0, as ffmpeg leaves it in a file it never finished", "RIFF" + Le32(0) + "WEBP" + Vp8x() + Anmf(),
         Kind::NotWebp, 0, std::nullopt, "RIFF size 0"},
        // Not a WebP.
        {"empty file", QByteArray(), Kind::NotWebp, 0, std::nullopt, "empty"},
        {"PNG", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), Kind::NotWebp, 0, std::nullopt, "RIFF <size> WEBP"},
        {"RIFF of another form", "RIFF" + Le32(8) + "WAVEfmt ", Kind::NotWebp, 0, std::nullopt, "RIFF <size> WEBP"},
        {"big-endian RIFX", "RIFX" + Le32(4) + "WEBP", Kind::NotWebp, 0, std::nullopt, "RIFF <size> WEBP"},
        {"shorter than the RIFF header", "RIFF" + Le32(4) + "WE", Kind::NotWebp, 0, std::nullopt, "RIFF <size> WEBP"},
    };
}

void ExpectCase(const webp::Frames& result, const Case& c)
{
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.frames, c.frames);
    EXPECT_EQ(result.loopCount, c.loopCount);
    EXPECT_EQ(result.ok(), c.kind == webp::Kind::Animated || c.kind == webp::Kind::Still);
    if (result.ok())
        EXPECT_TRUE(result.problem.isEmpty()) << result.problem.toStdString();
    else
        EXPECT_TRUE(result.problem.contains(c.problemHas)) << result.problem.toStdString();
}

TEST(WebpFrames, CountsTheFramesOfTheChunksInBytes)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        ExpectCase(webp::CountFrames(c.bytes), c);
    }
}

TEST(WebpFrames, ReadsAFileAsItsBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        QFile file(dir.filePath("f.webp"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(c.bytes), c.bytes.size());
        file.close();
        ExpectCase(webp::CountFramesInFile(file.fileName()), c);
    }
}

TEST(WebpFrames, AMissingFileIsUnreadable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const webp::Frames result = webp::CountFramesInFile(dir.filePath("missing.webp"));
    EXPECT_EQ(result.kind, webp::Kind::Unreadable);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.problem.contains("missing.webp cannot be opened")) << result.problem.toStdString();
}

// Every frame of an animation gets its "do not blend" bit, its other flags
// and every other byte kept; anything that is no whole animation is left as
// it is.
TEST(WebpFrames, FramesMarkedNotToBlend)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto marked = [&](const QByteArray& bytes, QByteArray* after) {
        QFile file(dir.filePath("m.webp"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        const QString problem = webp::MarkFramesNotBlended(file.fileName());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        *after = file.readAll();
        return problem;
    };
    QByteArray three = Animation(3);
    three[FlagsAt(1)] = '\x01'; // disposed to the background already
    QByteArray expected = three;
    for (int i = 0; i < 3; ++i)
        expected[FlagsAt(i)] = char(expected[FlagsAt(i)] | webp::kAnmfDoNotBlend);
    QByteArray after;
    EXPECT_EQ(marked(three, &after).toStdString(), "");
    EXPECT_EQ(after.toHex().toStdString(), expected.toHex().toStdString());
    EXPECT_EQ(webp::CountFrames(after).frames, 3);

    for (const QByteArray& untouched :
         {three.left(FrameAt(2) + 20), Riff(Chunk("VP8 ", kLossy)), QByteArray("not a webp")}) {
        EXPECT_EQ(marked(untouched, &after).toStdString(), "");
        EXPECT_EQ(after.toHex().toStdString(), untouched.toHex().toStdString());
    }
    EXPECT_TRUE(webp::MarkFramesNotBlended(dir.filePath("missing/m.webp")).contains("cannot be opened"));
}

} // namespace
