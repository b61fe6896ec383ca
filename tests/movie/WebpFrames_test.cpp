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

QByteArray Vp8x()
{
    return Chunk("VP8X", QByteArray("\x12\0\0\0", 4) + QByteArray(6, '\x01')); // animation and alpha flags, canvas
}

QByteArray Anim(quint16 loopCount) { return Chunk("ANIM", Le32(0xffffffff) + Le16(loopCount)); }

// One frame: offset, size, duration, flags (16 bytes), then its image.
QByteArray Anmf(const QByteArray& image = Chunk("VP8 ", QByteArray(10, 'v')))
{
    return Chunk("ANMF", QByteArray(16, '\0') + image);
}

// VP8X (12..30), ANIM (30..44), then frames of 42 bytes each from 44 on,
// laid out as ffmpeg writes them.
QByteArray Animation(int frames, quint16 loopCount = 0)
{
    QByteArray chunks = Vp8x() + Anim(loopCount);
    for (int i = 0; i < frames; ++i)
        chunks += Anmf();
    return Riff(chunks);
}
constexpr int kFirstFrameAt = 44;
constexpr int kFrameBytes = 42;
constexpr int FrameAt(int index) { return kFirstFrameAt + index * kFrameBytes; }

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
        Riff(Vp8x() + Anim(0) + Chunk("XMP ", "<x>ANMF ANMF</x>")
             + Anmf(Chunk("VP8 ", QByteArray("ANMF\x10\0\0\0ANMF", 12))) + Chunk("EXIF", "ANMF!"));
    const QByteArray oddChunks = Riff(Vp8x() + Anim(0) + Chunk("ICCP", "abc") + Anmf(Chunk("VP8L", "lossless"))
                                      + Chunk("XMP ", "1234567") + Anmf(Chunk("VP8 ", "odd")));
    return {
        // What the encoder writes.
        {"animated, three frames, loops forever", three, Kind::Animated, 3, 0, ""},
        {"loop count read little-endian", Animation(2, 0x0102), Kind::Animated, 2, 258, ""},
        {"animated without a frame", Animation(0), Kind::Animated, 0, 0, ""},
        {"still lossy", Riff(Chunk("VP8 ", QByteArray(10, 'v'))), Kind::Still, 1, std::nullopt, ""},
        {"still lossless, odd payload", Riff(Chunk("VP8L", "pixel")), Kind::Still, 1, std::nullopt, ""},
        {"still with VP8X and a colour profile", Riff(Vp8x() + Chunk("ICCP", "icc") + Chunk("VP8 ", "vp8 ")),
         Kind::Still, 1, std::nullopt, ""},
        {"ANIM too short to hold a loop count", Riff(Vp8x() + Chunk("ANIM", "\xff\xff\xff\xff") + Anmf()),
         Kind::Animated, 1, std::nullopt, ""},
        // Walked by sizes: "ANMF" inside payloads is no frame, odd payloads are padded.
        {"ANMF inside payloads is no frame", anmfInPayloads, Kind::Animated, 1, 0, ""},
        {"odd-sized chunks padded to even", oddChunks, Kind::Animated, 2, 0, ""},
        // Cut off.
        {"cut inside the third frame", three.left(FrameAt(2) + 20), Kind::Truncated, 2, 0, "chunk ANMF at offset 128"},
        {"cut inside a chunk header", three.left(FrameAt(2) + 4), Kind::Truncated, 2, 0,
         "chunk header at offset 128 is cut off"},
        {"cut between frames: the RIFF size gives more", three.left(FrameAt(2)), Kind::Truncated, 2, 0,
         "file ends at byte 128"},
        {"a chunk size past the end", WithChunkSize(three, FrameAt(2), 0xffffffff), Kind::Truncated, 2, 0,
         "chunk ANMF at offset 128 of 4294967295 bytes"},
        {"the last odd chunk without its pad byte", WithoutLastPad(), Kind::Truncated, 1, 0, "chunk XMP  at offset"},
        {"the RIFF size ends inside a chunk", RiffSized(FrameAt(2) + 20 - 8, three.mid(12)), Kind::Truncated, 2, 0,
         "runs past the end of the data at byte 148"},
        // Bytes after the RIFF size are not the file's WebP data.
        {"bytes after the RIFF size are left alone", Animation(2) + Anmf() + "tail", Kind::Animated, 2, 0, ""},
        // Not a WebP.
        {"empty file", QByteArray(), Kind::NotWebp, 0, std::nullopt, "empty"},
        {"PNG", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), Kind::NotWebp, 0, std::nullopt, "RIFF <size> WEBP"},
        {"RIFF of another form", "RIFF" + Le32(8) + "WAVEfmt ", Kind::NotWebp, 0, std::nullopt, "RIFF <size> WEBP"},
        {"big-endian RIFX", "RIFX" + Le32(4) + "WEBP", Kind::NotWebp, 0, std::nullopt, "RIFF <size> WEBP"},
        {"shorter than the RIFF header", "RIFF" + Le32(4) + "WE", Kind::NotWebp, 0, std::nullopt, "RIFF <size> WEBP"},
        {"RIFF size 0, as ffmpeg leaves it in a file it never finished", "RIFF" + Le32(0) + "WEBP" + Vp8x() + Anmf(),
         Kind::NotWebp, 0, std::nullopt, "RIFF size 0 is too small"},
        {"no image chunk", Riff(Vp8x() + Chunk("EXIF", "exif")), Kind::NotWebp, 0, std::nullopt, "no image chunk"},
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
    three[FrameAt(1) + 8 + webp::kAnmfFlagsAt] = '\x01'; // disposed to the background already
    QByteArray expected = three;
    for (int i = 0; i < 3; ++i)
        expected[FrameAt(i) + 8 + webp::kAnmfFlagsAt] = char(expected[FrameAt(i) + 8 + webp::kAnmfFlagsAt] | 0x02);
    QByteArray after;
    EXPECT_EQ(marked(three, &after).toStdString(), "");
    EXPECT_EQ(after.toHex().toStdString(), expected.toHex().toStdString());
    EXPECT_EQ(webp::CountFrames(after).frames, 3);

    for (const QByteArray& untouched :
         {three.left(FrameAt(2) + 20), Riff(Chunk("VP8 ", QByteArray(10, 'v'))), QByteArray("not a webp")}) {
        EXPECT_EQ(marked(untouched, &after).toStdString(), "");
        EXPECT_EQ(after.toHex().toStdString(), untouched.toHex().toStdString());
    }
    EXPECT_TRUE(webp::MarkFramesNotBlended(dir.filePath("missing/m.webp")).contains("cannot be opened"));
}

} // namespace
