/*
 * Checks the functions that find what is wrong with a series of frames, or with the output path,
 * and put it into words for the user. The checks get file identities, real paths, contents, sizes
 * and turns through functions passed in, so these tests answer from maps in memory and never open
 * an image. Most tests pass a list of frames and expect either the first offending one or nothing,
 * and several compare the finished sentence, which makes the wording part of what is tested.
 * ProductFrameProblem compares the frames found with the names a numbered pattern reads, and
 * KeptFileAtOutput compares the output with files that must survive.
 */
#include "movie/FrameChecks.h"

#include <QMap>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// One format per series.

TEST(FrameFormats, FirstFrameOfAnotherFormatIsNamedWithBothFormats)
{
    // Formats are compared, not spellings: jpg, JPG and jpeg are all JPEG. The first frame sets
    // the format and the first one that differs is reported, so png, png, jpg, bmp names the jpg
    // and never reaches the bmp. The extension is taken from the file name alone, hence the row
    // with a dot in the folder name.
    const struct {
        const char* name;
        QStringList frames;
        const char* other; // nullptr: all of one format
        const char* format;
        const char* firstFormat;
    } cases[] = {
        {"all png", {"/in/f_1.png", "/in/f_2.png"}, nullptr, "", ""},
        {"png in several cases", {"/in/f_1.png", "/in/f_2.PNG", "/in/f_3.Png"}, nullptr, "", ""},
        {"jpg, JPG and jpeg are one format",
         {"/in/f_1.jpg", "/in/f_2.JPG", "/in/f_3.jpeg", "/in/f_4.JPEG"},
         nullptr,
         "",
         ""},
        {"tif and tiff are one format", {"/in/f_1.TIF", "/in/f_2.tiff"}, nullptr, "", ""},
        {"a jpg among png", {"/in/f_1.png", "/in/f_2.png", "/in/f_5.jpg", "/in/f_6.bmp"}, "/in/f_5.jpg", "JPEG", "PNG"},
        {"a png among jpeg", {"/in/f_1.jpeg", "/in/f_2.png"}, "/in/f_2.png", "PNG", "JPEG"},
        {"gif and bmp", {"/in/a.gif", "/in/b.bmp"}, "/in/b.bmp", "BMP", "GIF"},
        {"a dotted folder does not count", {"/in.png/f_1.gif", "/in.png/f_2.gif"}, nullptr, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mismatch = framechecks::FirstFrameOfAnotherFormat(c.frames);
        // A null other must not go on to the comparisons below, where there would be no mismatch
        // to read and no text to compare it with.
        if (!c.other) {
            EXPECT_FALSE(mismatch.has_value());
            continue;
        }
        ASSERT_TRUE(mismatch.has_value());
        EXPECT_EQ(mismatch->frame.toStdString(), c.other);
        EXPECT_EQ(mismatch->format.toStdString(), c.format);
        EXPECT_EQ(mismatch->firstFormat.toStdString(), c.firstFormat);
    }
    // An empty series has no first format to compare with and counts as consistent.
    EXPECT_FALSE(framechecks::FirstFrameOfAnotherFormat({}).has_value());
}

TEST(FrameFormats, TextNamesTheFrameAndBothFormats)
{
    // The order is frame, its own format, format of the first frame. All three are strings, so
    // swapping the last two would still compile but turn the sentence round.
    const QString text = framechecks::FormatMismatchText({"/in/f_5.jpg", "JPEG", "PNG"});
    EXPECT_EQ(text.toStdString(),
              "frame /in/f_5.jpg is JPEG, but the series starts with PNG frames: the encoder reads one format per "
              "series");
}

TEST(UnreadableNames, TextCountsThemShowsOneAndSaysWhatToDo)
{
    // The names are raw bytes: \xe9 followed by "t" is a letter in Latin-1 but no valid UTF-8. The
    // text writes such a byte as the four characters \xe9, so that the message itself stays
    // printable.
    EXPECT_EQ(framechecks::UnreadableNamesText("/in", {"f\xe9te_1.png", "f\xe9te_2.png"}).toStdString(),
              "2 image names in /in are not valid UTF-8 (for example \"f\\xe9te_1.png\"), so the tool cannot open "
              "those files; rename them to UTF-8, for example with convmv -f latin1 -t utf8 --notest");
    // For a single name the whole sentence changes to the singular, and the name is given as the
    // one meant, not as an example.
    EXPECT_EQ(framechecks::UnreadableNamesText("/in", {"\xff.gif"}).toStdString(),
              "1 image name in /in is not valid UTF-8 (\"\\xff.gif\"), so the tool cannot open that file; rename it "
              "to UTF-8, for example with convmv -f latin1 -t utf8 --notest");
}

// ---------------------------------------------------------------------------
// Product-made frames against the pattern the encoder reads them through.

// A file system of a few paths: each maps to an inode; paths sharing an inode
// are one file under two spellings.
class FakeFiles {
public:
    FakeFiles(std::initializer_list<std::pair<const char*, quint64>> files)
    {
        // A path listed twice would keep the inode given last.
        for (const auto& [path, inode] : files)
            m_inodes.insert(path, inode);
    }
    // The returned function refers to this object and must not outlive it. The test calls it while
    // the table row that owns the object still exists.
    framechecks::Identify identify() const
    {
        return [this](const QString& path) -> std::optional<fsutil::FileState> {
            // No state at all is how a missing file looks to the check.
            if (!m_inodes.contains(path))
                return std::nullopt;
            // All the other values are the same for each path, so the inode alone decides whether
            // two paths are one file.
            return fsutil::FileState{7, m_inodes.value(path), 100, 1, 1};
        };
    }

private:
    QMap<QString, quint64> m_inodes;
};

// The numbers are strings because their leading zeros matter: "0001" and "002" have to reach the
// file names as they are. Numbered("/w", {"0001"}) gives /w/_pltImgTemp_0001.png.
QStringList Numbered(const QString& folder, std::initializer_list<const char*> numbers, const char* extension = "png")
{
    QStringList frames;
    for (const char* number : numbers)
        frames << folder + "/_pltImgTemp_" + number + "." + extension;
    return frames;
}

struct ProductCase {
    const char* name;
    // The frames as found, in series order. They may lie in another folder than the one the
    // pattern reads from.
    QStringList frames;
    // Digits in the pattern's number: with 4, frame 2 is read as _pltImgTemp_0002, with 1 as
    // _pltImgTemp_2. The row of frames without such a number passes -1.
    int width;
    // The extension the pattern reads, which can differ from that of the frames: tif frames go
    // with "tiff".
    const char* extension;
    // The files that exist, in the working folder as well as in the input folder. A path left out
    // is missing, which some rows rely on.
    FakeFiles files;
    const char* problem; // "" when the encoder reads exactly the frames
};

// ---------------------------------------------------------------------------
// Frames whose content is not what their name says, read on a failure path.

TEST(FrameContents, FirstFrameNotItsFormatIsNamedWithWhatItHolds)
{
    // Each entry tells whether the format in the name can be recognised here, which format was
    // found, and the first bytes. An empty format with bytes present means that nothing recognised
    // them. The four bytes of f_5.png need their length spelled out: they begin with a zero byte,
    // so as a plain C string they would be empty and the frame would pass for an empty file.
    const QMap<QString, framechecks::FrameContent> contents = {
        {"/in/f_1.png", {true, "png", "\x89PNG"}},
        {"/in/f_2.png", {true, "jpeg", "\xff\xd8\xff"}},
        {"/in/f_3.png", {true, "", "hello, this is text\nsecond line"}},
        {"/in/f_4.png", {true, "", ""}},
        {"/in/f_5.png", {true, "", QByteArray("\x00\x01\x02\x03", 4)}},
        {"/in/g_1.gif", {true, "gif", "GIF89a"}},
        {"/in/g_2.gif", {true, "jpeg", "\xff\xd8\xff"}},
        {"/in/j_1.jpg", {true, "jpeg", "\xff\xd8\xff"}},
        {"/in/j_2.JPEG", {true, "jpeg", "\xff\xd8\xff"}},
        {"/in/t_1.tif", {false, "", "II*"}},
    };
    // Holds a reference to the map above, which lives until the end of the test. A frame not in
    // the map would get a default-made content.
    const framechecks::ContentOf contentOf = [&contents](const QString& frame) { return contents.value(frame); };
    // The first wrong frame is reported: f_2.png holds JPEG data and hides f_3.png, which holds
    // text. Text is quoted up to its first line break, so "second line" does not appear. In the
    // TIFF row the first frame is passed over and the check goes on to f_1.png.
    const struct {
        const char* name;
        QStringList frames;
        const char* mismatch; // "" when every frame holds what its name says
    } cases[] = {
        {"what their names say", {"/in/f_1.png", "/in/j_1.jpg", "/in/j_2.JPEG", "/in/g_1.gif"}, ""},
        {"JPEG data named .gif",
         {"/in/g_1.gif", "/in/g_2.gif"},
         "frame /in/g_2.gif is not a GIF image: it holds JPEG data"},
        {"JPEG data named .png",
         {"/in/f_1.png", "/in/f_2.png", "/in/f_3.png"},
         "frame /in/f_2.png is not a PNG image: it holds JPEG data"},
        {"text named .png",
         {"/in/f_3.png"},
         "frame /in/f_3.png is not a PNG image: it holds text (\"hello, this is text\")"},
        {"an empty file",
         {"/in/f_4.png"},
         "frame /in/f_4.png is not a PNG image: it holds nothing (the file is empty)"},
        {"bytes nobody knows",
         {"/in/f_5.png"},
         "frame /in/f_5.png is not a PNG image: it holds data no image reader here knows"},
        // No reader here for the format its name says: it cannot be told.
        {"a TIFF without a reader", {"/in/t_1.tif", "/in/f_1.png"}, ""},
        {"no frames", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mismatch = framechecks::FirstFrameNotItsFormat(c.frames, contentOf);
        // No mismatch becomes the empty string, so one comparison covers both outcomes and an
        // unexpected finding shows up as its full sentence.
        EXPECT_EQ(mismatch ? framechecks::ContentMismatchText(*mismatch).toStdString() : std::string(), c.mismatch);
    }
}

// ---------------------------------------------------------------------------
// Frame sizes, read from the headers on a failure path.

TEST(FrameSizes, FirstFrameOfAnotherSizeIsNamedWithBothSizes)
{
    // A default QSize is invalid and stands for a header that could not be read, here those of
    // p_2.png and q_1.png.
    const QMap<QString, QSize> sizes = {{"/in/p_1.png", QSize(320, 240)}, {"/in/p_2.png", QSize()},
                                        {"/in/p_3.png", QSize(320, 240)}, {"/in/p_4.png", QSize(240, 320)},
                                        {"/in/p_5.png", QSize(640, 480)}, {"/in/q_1.png", QSize()}};
    const framechecks::SizeOf sizeOf = [&sizes](const QString& frame) { return sizes.value(frame); };
    // The size to compare with is that of the first readable frame. In the third row q_1.png gives
    // none, p_1.png sets 320x240, p_2.png is passed over and p_5.png with 640x480 is reported.
    // Width and height are compared separately, so 240x320 differs from 320x240 although the area
    // is the same.
    const struct {
        const char* name;
        QStringList frames;
        const char* mismatch; // "" when every readable frame has the first one's size
    } cases[] = {
        {"one size", {"/in/p_1.png", "/in/p_3.png"}, ""},
        {"the first of two other sizes",
         {"/in/p_1.png", "/in/p_3.png", "/in/p_4.png", "/in/p_5.png"},
         "frame /in/p_4.png is 240x320, but the series starts with 320x240 frames: a GIF needs frames of one size"},
        // A size that cannot be read tells nothing, also when the first frame's cannot.
        {"unreadable frames passed over",
         {"/in/q_1.png", "/in/p_1.png", "/in/p_2.png", "/in/p_5.png"},
         "frame /in/p_5.png is 640x480, but the series starts with 320x240 frames: a GIF needs frames of one size"},
        {"no frames", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mismatch = framechecks::FirstFrameOfAnotherSize(c.frames, sizeOf);
        EXPECT_EQ(mismatch ? framechecks::SizeMismatchText(*mismatch).toStdString() : std::string(), c.mismatch);
    }
}

// ffmpeg 5.1 builds its filters anew wherever a frame is turned otherwise
// than the one before it; the first such frame is named.
TEST(FrameTurns, FirstFrameTurnedOtherwiseThanTheOneBeforeIt)
{
    // The rows depend only on whether two values are equal.
    const QMap<QString, int> turns = {{"/in/l_1.jpg", 0}, {"/in/l_2.jpg", 0}, {"/in/p_1.jpg", 7}, {"/in/p_2.jpg", 7}};
    const framechecks::TurnOf turnOf = [&turns](const QString& frame) { return turns.value(frame); };
    // The turns 7, 7, 0 change at the third frame, which is reported. With 0, 7, 7 the change is
    // at the second, and the third, equal to its neighbour, adds nothing. The first frame has none
    // before it, so a series turned alike throughout gives no finding.
    const struct {
        const char* name;
        QStringList frames;
        const char* turned; // "" when none
    } cases[] = {
        {"all upright", {"/in/l_1.jpg", "/in/l_2.jpg"}, ""},
        {"all turned alike", {"/in/p_1.jpg", "/in/p_2.jpg"}, ""},
        {"portraits, then a landscape", {"/in/p_1.jpg", "/in/p_2.jpg", "/in/l_1.jpg"}, "/in/l_1.jpg"},
        {"a landscape, then portraits", {"/in/l_1.jpg", "/in/p_1.jpg", "/in/p_2.jpg"}, "/in/p_1.jpg"},
        {"no frames", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(framechecks::FirstFrameTurnedOtherwise(c.frames, turnOf).value_or(QString()).toStdString(), c.turned);
    }
    // Only the start of the sentence is fixed here; the explanation after the colon can be
    // reworded without touching this test.
    EXPECT_TRUE(framechecks::TurnChangeText("/in/l_1.jpg")
                    .startsWith("frame /in/l_1.jpg has another orientation tag than the frame before it: "));
}

// The encoder gets a pattern and not a list, so it opens whatever files fit the numbers in the
// working folder. The series found and the series read therefore have to be the same files in the
// same order, with none missing, repeated or added at either end. The empty string means that they
// are.
TEST(ProductFrames, EncoderMustReadExactlyTheFramesFound)
{
    // The working folder, where the pattern is looked up. Frames in /in or /link are accepted only
    // where the paths in this folder lead to the same files.
    const QString w = "/w";
    // In the gap row, 0003 is followed by 0005, so 0004 is named as missing. The names 01 and 1
    // both mean the number 1, so the second is a repeat even though the files differ. A series may
    // start at 0 to 4: 4 passes and 5 is refused. The same range explains the row of frames 2 and
    // 3 with a file numbered 0 in the working folder: the encoder would start there. After frames
    // 1 and 2, an existing number 3 would be read as well.
    const ProductCase cases[] = {
        {"1 to 3 in the working folder",
         Numbered(w, {"0001", "0002", "0003"}),
         4,
         "png",
         {{"/w/_pltImgTemp_0001.png", 1}, {"/w/_pltImgTemp_0002.png", 2}, {"/w/_pltImgTemp_0003.png", 3}},
         ""},
        {"starting at 0",
         Numbered(w, {"0", "1"}),
         1,
         "png",
         {{"/w/_pltImgTemp_0.png", 1}, {"/w/_pltImgTemp_1.png", 2}},
         ""},
        {"starting at 4, the last start the encoder tries",
         Numbered(w, {"4", "5"}),
         1,
         "png",
         {{"/w/_pltImgTemp_4.png", 1}, {"/w/_pltImgTemp_5.png", 2}},
         ""},
        {"gap",
         Numbered(w, {"0001", "0002", "0003", "0005", "0006", "0007"}),
         4,
         "png",
         {{"/w/_pltImgTemp_0001.png", 1},
          {"/w/_pltImgTemp_0002.png", 2},
          {"/w/_pltImgTemp_0003.png", 3},
          {"/w/_pltImgTemp_0005.png", 5},
          {"/w/_pltImgTemp_0006.png", 6},
          {"/w/_pltImgTemp_0007.png", 7}},
         "frame /w/_pltImgTemp_0004.png is missing"},
        {"first number beyond the start search",
         Numbered(w, {"5", "6"}),
         1,
         "png",
         {{"/w/_pltImgTemp_5.png", 1}, {"/w/_pltImgTemp_6.png", 2}},
         "frame /w/_pltImgTemp_5.png comes first, but the encoder looks for the first frame among the numbers 0 to 4"},
        {"a number repeated",
         {"/w/_pltImgTemp_01.png", "/w/_pltImgTemp_1.png", "/w/_pltImgTemp_02.png"},
         2,
         "png",
         {{"/w/_pltImgTemp_01.png", 1}, {"/w/_pltImgTemp_1.png", 2}, {"/w/_pltImgTemp_02.png", 3}},
         "frame /w/_pltImgTemp_1.png repeats the number 1"},
        {"a number of another width",
         Numbered(w, {"0001", "002", "0003"}),
         4,
         "png",
         {{"/w/_pltImgTemp_0001.png", 1}, {"/w/_pltImgTemp_002.png", 2}, {"/w/_pltImgTemp_0003.png", 3}},
         "frame /w/_pltImgTemp_002.png is not named as the input pattern reads it: /w/_pltImgTemp_0002.png"},
        {"another spelling of the extension",
         {"/w/_pltImgTemp_1.png", "/w/_pltImgTemp_2.PNG"},
         1,
         "png",
         {{"/w/_pltImgTemp_1.png", 1}, {"/w/_pltImgTemp_2.PNG", 2}},
         "frame /w/_pltImgTemp_2.PNG is not named as the input pattern reads it: /w/_pltImgTemp_2.png"},
        {"tif frames, read as tiff",
         Numbered(w, {"1", "2"}, "tif"),
         1,
         "tiff",
         {{"/w/_pltImgTemp_1.tif", 1}, {"/w/_pltImgTemp_2.tif", 2}},
         "frame /w/_pltImgTemp_1.tif is not named as the input pattern reads it: /w/_pltImgTemp_1.tiff"},
        {"not named as product frames",
         {"/w/frame_1.png", "/w/frame_2.png"},
         -1,
         "png",
         {{"/w/frame_1.png", 1}, {"/w/frame_2.png", 2}},
         "frame /w/frame_2.png has no number after _pltImgTemp_"},
        {"one frame without a number among numbered ones",
         {"/w/_pltImgTemp_x.png", "/w/_pltImgTemp_2.png"},
         1,
         "png",
         {{"/w/_pltImgTemp_x.png", 1}, {"/w/_pltImgTemp_2.png", 2}},
         "frame /w/_pltImgTemp_x.png is not named _pltImgTemp_ and a number"},
        {"cut at the first dot",
         {"/w/_pltImgTemp_1.png", "/w/_pltImgTemp_2.final.png"},
         1,
         "png",
         {{"/w/_pltImgTemp_1.png", 1}, {"/w/_pltImgTemp_2.final.png", 2}},
         "frame /w/_pltImgTemp_2.final.png is not named as the input pattern reads it: /w/_pltImgTemp_2.png"},
        // The input folder is another spelling of the working folder: the same files.
        {"input folder through a link",
         Numbered("/link", {"1", "2"}),
         1,
         "png",
         {{"/link/_pltImgTemp_1.png", 1},
          {"/link/_pltImgTemp_2.png", 2},
          {"/w/_pltImgTemp_1.png", 1},
          {"/w/_pltImgTemp_2.png", 2}},
         ""},
        // The same, seen as one folder: its files are the pattern's as soon as their names are.
        {"input folder is the working folder through a link",
         Numbered("/link", {"1", "2"}),
         1,
         "png",
         {{"/link", 100},
          {"/w", 100},
          {"/link/_pltImgTemp_1.png", 1},
          {"/link/_pltImgTemp_2.png", 2},
          {"/w/_pltImgTemp_1.png", 1},
          {"/w/_pltImgTemp_2.png", 2}},
         ""},
        {"frames elsewhere, none in the working folder",
         Numbered("/in", {"1", "2"}),
         1,
         "png",
         {{"/in/_pltImgTemp_1.png", 1}, {"/in/_pltImgTemp_2.png", 2}},
         "frame /in/_pltImgTemp_1.png is not the file the encoder reads: /w/_pltImgTemp_1.png"},
        {"frames elsewhere, other files of those names in the working folder",
         Numbered("/in", {"1", "2"}),
         1,
         "png",
         {{"/in/_pltImgTemp_1.png", 1},
          {"/in/_pltImgTemp_2.png", 2},
          {"/w/_pltImgTemp_1.png", 11},
          {"/w/_pltImgTemp_2.png", 12}},
         "frame /in/_pltImgTemp_1.png is not the file the encoder reads: /w/_pltImgTemp_1.png"},
        {"a file before the first frame would be read first",
         Numbered("/in", {"2", "3"}),
         1,
         "png",
         {{"/in/_pltImgTemp_2.png", 2},
          {"/in/_pltImgTemp_3.png", 3},
          {"/w/_pltImgTemp_0.png", 10},
          {"/w/_pltImgTemp_2.png", 2},
          {"/w/_pltImgTemp_3.png", 3}},
         "frame /w/_pltImgTemp_0.png would be read before the first frame found"},
        {"a file after the last frame would be read too",
         Numbered("/in", {"1", "2"}),
         1,
         "png",
         {{"/in/_pltImgTemp_1.png", 1},
          {"/in/_pltImgTemp_2.png", 2},
          {"/w/_pltImgTemp_1.png", 1},
          {"/w/_pltImgTemp_2.png", 2},
          {"/w/_pltImgTemp_3.png", 13}},
         "frame /w/_pltImgTemp_3.png would be read after the last frame found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The identities come from this row's own files, so no row sees a file of another one.
        EXPECT_EQ(framechecks::ProductFrameProblem(c.frames, w, c.width, c.extension, c.files.identify()).toStdString(),
                  c.problem);
    }
}

// ---------------------------------------------------------------------------
// The output against the files a job must keep.

// A file system of a few paths, each a file (device, inode, number of names)
// under its real path; the calls to identify are counted per path.
class FilesWithLinks {
public:
    struct File {
        // Device and inode together identify a file. The number of names tells whether it can have
        // a hard link: with 1 there is no other name to look for.
        quint64 device, inode, links;
        // An empty string differs from nullptr: it stands for an existing file whose real path
        // cannot be found out.
        const char* realPath; // links followed; nullptr: the path itself
    };
    explicit FilesWithLinks(std::initializer_list<std::pair<const char*, File>> files)
    {
        for (const auto& [path, file] : files)
            m_files.insert(path, file);
    }
    // Not const, unlike resolve, because each call is counted. The returned function refers to
    // this object, which must live as long as it is used.
    framechecks::Identify identify()
    {
        return [this](const QString& path) -> std::optional<fsutil::FileState> {
            // Counted before the file is looked up, so that a look at a missing path counts too.
            ++m_looks[path];
            if (!m_files.contains(path))
                return std::nullopt;
            // The contains check above has to come first: on a map that is not const, the brackets
            // would add an entry for an unknown path and so create the file.
            const File& file = m_files[path];
            fsutil::FileState state;
            state.device = file.device;
            state.inode = file.inode;
            state.links = file.links;
            return state;
        };
    }
    // A missing file resolves to an empty path, and so does one whose realPath is the empty
    // string.
    framechecks::Resolve resolve() const
    {
        return [this](const QString& path) {
            if (!m_files.contains(path))
                return QString();
            return m_files[path].realPath ? QString(m_files[path].realPath) : path;
        };
    }
    // A path never asked for gives 0, and no entry is added.
    int looksAt(const QString& path) const { return m_looks.value(path); }

private:
    QMap<QString, File> m_files;
    QMap<QString, int> m_looks;
};

TEST(OutputAgainstKeptFiles, AFrameTheRunLogOrACaptureIsNamedHoweverTheOutputReachesIt)
{
    const QStringList frames = {"/in/s_1.gif", "/in/s_2.gif", "/in/s_3.gif"};
    // Each file comes with the words that describe it in the message. The third one does not exist
    // in the file system below, which leaves its name and folder as the only means to recognise
    // it.
    const QList<framechecks::KeptFile> own = {{"/w/PellixMovieConsole_Log.txt", "the run log"},
                                              {"/w/StdErrorFile_Movie.txt", "the capture file"},
                                              {"/w/StdOutputFile_Movie.txt", "the capture file"}};
    // /out/hard.gif is a path of its own but shares device 7 and inode 1 with s_1.gif, so it is
    // that frame. /usb/s_1.gif has inode 1 too, but on device 8, and is another file. For the
    // capture not made yet, the folders are compared: /w2/../w and /w are both inode 30 and the
    // file name is the same, so it is kept. The same name in /out, inode 31, is not.
    const struct {
        const char* name;
        const char* output;
        const char* kept; // nullptr: none
    } cases[] = {
        {"a new file", "/out/anim.gif", nullptr},
        {"an earlier movie", "/out/old.gif", nullptr},
        {"the same path as a frame", "/in/s_3.gif", "/in/s_3.gif"},
        {"a link to a frame", "/out/link.gif", "/in/s_2.gif"},
        {"a hard link to a frame", "/out/hard.gif", "/in/s_1.gif"},
        {"a frame spelled in other letters on a folder that ignores them", "/in/S_3.GIF", "/in/s_3.gif"},
        {"a file whose real path cannot be told, the same as a frame", "/out/unresolved.gif", "/in/s_2.gif"},
        {"another device's file of a frame's inode number", "/usb/s_1.gif", nullptr},
        {"the run log", "/w/PellixMovieConsole_Log.txt", "/w/PellixMovieConsole_Log.txt"},
        {"an existing capture through a link", "/out/err.txt", "/w/StdErrorFile_Movie.txt"},
        {"a capture not made yet, its folder spelled otherwise", "/w2/../w/StdOutputFile_Movie.txt",
         "/w/StdOutputFile_Movie.txt"},
        {"a capture's name in another folder", "/out/StdOutputFile_Movie.txt", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row. /in/S_3.GIF names itself as its real path, so only the identity
        // can show that it is s_3.gif. The folders are listed because a file that does not exist
        // yet is recognised through them.
        FilesWithLinks files({{"/in/s_1.gif", {7, 1, 2, nullptr}},
                              {"/in/s_2.gif", {7, 2, 1, nullptr}},
                              {"/in/s_3.gif", {7, 3, 1, nullptr}},
                              {"/in/S_3.GIF", {7, 3, 1, "/in/S_3.GIF"}},
                              {"/out/old.gif", {7, 10, 1, nullptr}},
                              {"/out/link.gif", {7, 2, 1, "/in/s_2.gif"}},
                              {"/out/hard.gif", {7, 1, 2, nullptr}},
                              {"/out/unresolved.gif", {7, 2, 1, ""}},
                              {"/usb/s_1.gif", {8, 1, 1, nullptr}},
                              {"/w/PellixMovieConsole_Log.txt", {7, 20, 1, nullptr}},
                              {"/w/StdErrorFile_Movie.txt", {7, 21, 1, nullptr}},
                              {"/out/err.txt", {7, 21, 1, "/w/StdErrorFile_Movie.txt"}},
                              {"/w", {7, 30, 2, nullptr}},
                              {"/w2/../w", {7, 30, 2, "/w"}},
                              {"/out", {7, 31, 2, nullptr}}});
        const auto kept = framechecks::KeptFileAtOutput(c.output, frames, own, files.identify(), files.resolve());
        if (!c.kept) {
            // The path after the arrows is read only when the check fails, which is just when
            // there is a kept file to name.
            EXPECT_FALSE(kept.has_value()) << kept->path.toStdString();
            continue;
        }
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->path.toStdString(), c.kept);
    }
}

TEST(OutputAgainstKeptFiles, AnOutputOfOneNameIsComparedWithTheFrameOfThatNameOnly)
{
    // Comparing every frame costs a look at each file: only a hard link needs it.
    QStringList frames;
    // Only two of these 1000 frames exist in the file system below; the lookups are what counts,
    // not the files.
    for (int n = 1; n <= 1000; ++n)
        frames << QString("/in/f_%1.png").arg(n);
    // The output has one name and its own inode 77, so no frame can be a hard link to it. It
    // shares no more than the file name with frame 500.
    FilesWithLinks files({{"/in/f_500.png", {7, 500, 1, nullptr}},
                          {"/in/f_1.png", {7, 1, 1, nullptr}},
                          {"/out/f_500.png", {7, 77, 1, nullptr}}});
    // No files besides the frames are passed, so the looks counted below come from comparing
    // frames.
    EXPECT_FALSE(framechecks::KeptFileAtOutput("/out/f_500.png", frames, {}, files.identify(), files.resolve()));
    // The frame of the same name has to be looked at, and once is enough. An exact count also
    // catches a repeated look.
    EXPECT_EQ(files.looksAt("/in/f_500.png"), 1);
    // Frame 1 speaks for those with other names. A check that went through the whole series would
    // look at it first.
    EXPECT_EQ(files.looksAt("/in/f_1.png"), 0);
}

TEST(OutputAgainstKeptFiles, TextNamesBoth)
{
    // The description goes in front of the path, so it has to bring its own article, as "the
    // frame" does here and "the run log" does above.
    EXPECT_EQ(framechecks::OutputOverwritesText("/out/link.gif", {"/in/s_12.gif", "the frame"}).toStdString(),
              "the output /out/link.gif is the frame /in/s_12.gif, which the movie would overwrite");
}

} // namespace
