/*
 * Checks how many frames are counted in a GIF and what problem is reported when the data is cut
 * short or is not a GIF. Small helpers build the blocks, which are joined into files that the Case
 * rows then use whole, cut or spoiled. One parameterised test gives each row's bytes to
 * CountFrames; a separate test goes through the disk with CountFramesInFile. Image data is filler,
 * so the files have a GIF's block structure but no real picture.
 */
#include "movie/GifFrames.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// ---------------------------------------------------------------------------
// GIF files assembled from blocks.

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int value : values)
        bytes.append(static_cast<char>(value));
    return bytes;
}

// "GIF89a" and a screen descriptor of 4x4; with a global colour table of 4 colours when asked.
QByteArray Header(bool colourTable = true, const char* signature = "GIF89a")
{
    // With the table the header is 25 bytes: 6 of signature, 7 of descriptor, then 4 colours of 3
    // bytes. The row cut to 20 bytes therefore ends inside the table.
    return QByteArray(signature) + Bytes({4, 0, 4, 0, colourTable ? 0x81 : 0x00, 0, 0})
        + (colourTable ? QByteArray(12, '\x7f') : QByteArray());
}

// Data sub-blocks of these lengths, filled with 0x2C and 0x21 (which must not count), then the terminator.
QByteArray SubBlocks(std::initializer_list<int> lengths)
{
    // Lengths must be 1 to 255: each has to fit one length byte, and a zero would read as the
    // terminator.
    QByteArray bytes;
    for (int length : lengths) {
        bytes.append(static_cast<char>(length));
        for (int k = 0; k < length; ++k)
            bytes.append(k % 2 ? '\x2c' : '\x21');
    }
    return bytes + Bytes({0});
}

// One frame: a graphic control extension (the delay), then an image, with a local colour table when asked.
QByteArray Frame(bool localTable = false, std::initializer_list<int> data = {3, 255})
{
    const QByteArray control = Bytes({0x21, 0xF9}) + SubBlocks({4});
    // The local table is 2 colours of 3 bytes, filled with the trailer's value 0x3B, so a reader
    // that failed to skip it would stop early.
    const QByteArray descriptor = Bytes({0x2C, 0, 0, 0, 0, 4, 0, 4, 0, localTable ? 0x80 : 0x00})
        + (localTable ? QByteArray(6, '\x3b') : QByteArray());
    return control + descriptor + Bytes({2}) + SubBlocks(data);
}

const QByteArray kLoop = Bytes({0x21, 0xFF}) + SubBlocks({11, 3}); // the NETSCAPE2.0 block's shape
const QByteArray kTrailer = Bytes({0x3B});

struct Case {
    const char* name;
    QByteArray bytes;
    // Images read in full before the end or the problem; a damaged file keeps this count.
    int frames;
    const char* problem; // "" for a whole GIF; otherwise what the problem begins with
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class GifFramesTest : public ::testing::TestWithParam<Case> {};

TEST_P(GifFramesTest, FramesAreTheImageBlocksOfAWholeGif)
{
    const Case& c = GetParam();
    const gif::Frames counted = gif::CountFrames(c.bytes);
    EXPECT_EQ(counted.frames, c.frames);
    EXPECT_EQ(counted.ok(), QString(c.problem).isEmpty()) << counted.problem.toStdString();
    if (!counted.ok()) {
        EXPECT_TRUE(counted.problem.startsWith(c.problem)) << counted.problem.toStdString();
    }
}

// Must follow kLoop and kTrailer, which are initialised in order of definition. The last image
// ends with a 17-byte sub-block and a terminator, so cutting 10 bytes takes the trailer, the
// terminator and 8 data bytes, leaving 2 whole frames.
const QByteArray kThreeFrames = Header() + kLoop + Frame() + Frame(true) + Frame(false, {255, 255, 17}) + kTrailer;

// Case names become test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Blocks, GifFramesTest,
    ::testing::Values(
        Case{"ThreeFrames", kThreeFrames, 3, ""},
        Case{"NoGlobalColourTable", Header(false) + Frame() + Frame() + kTrailer, 2, ""},
        Case{"Gif87a", Header(true, "GIF87a") + Frame() + kTrailer, 1, ""},
        Case{"NoFrame", Header() + kLoop + kTrailer, 0, ""},
        Case{"BytesAfterTheTrailerIgnored", kThreeFrames + "junk", 3, ""},
        Case{"CutInTheLastImageData", kThreeFrames.left(kThreeFrames.size() - 10), 2, "the file ends at byte"},
        Case{"CutBeforeTheTrailer", kThreeFrames.left(kThreeFrames.size() - 1), 3, "the file ends at byte"},
        Case{"CutInAnImageDescriptor", Header() + Frame() + Bytes({0x2C, 0, 0}), 1, "the file ends at byte"},
        Case{"CutInTheColourTable", Header().left(20), 0, "the file ends at byte"},
        Case{"UnknownBlock", Header() + Frame() + Bytes({0x00}) + Frame() + kTrailer, 1, "block 0x00 at byte"},
        Case{"NotAGif", QByteArray("\x89PNG\r\n\x1a\n0000000000000000"), 0, "not a GIF file"},
        Case{"ShorterThanAHeader", QByteArray("GIF89a"), 0, "not a GIF file"},
        Case{"Empty", QByteArray(), 0, "the file is empty"}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(GifFramesInFile, CountedFromTheFileAsFromItsBytes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("a.gif");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kThreeFrames);
    // Closed so that buffered bytes are written out before the file is opened again by path.
    file.close();
    const gif::Frames counted = gif::CountFramesInFile(path);
    EXPECT_EQ(counted.frames, 3);
    EXPECT_TRUE(counted.ok()) << counted.problem.toStdString();

    // Truncating leaves a file of zero bytes, whose problem must differ from that of a file that
    // cannot be opened.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.close();
    EXPECT_EQ(gif::CountFramesInFile(path).problem.toStdString(), "the file is empty");
    EXPECT_TRUE(gif::CountFramesInFile(folder.filePath("missing.gif")).problem.contains("cannot be opened"));
}

} // namespace
