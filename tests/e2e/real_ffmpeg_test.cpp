// End to end with the real encoder: the built tool and the ffmpeg linked
// beside it turn small generated frame series into animations, which are
// decoded again to check frame count, size and frame order.

#include "movie/WebpFrames.h"
#include "support/E2eSupport.h"
#include "support/Media.h"
#include "support/RunLog.h"
#include "support/Snapshot.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace e2e;

namespace {

const int kFrameCount = 12;

struct Decoded {
    int width = 0;
    int height = 0;
    int framesCounted = 0; // by ffprobe
    QList<int> bars;       // the column of the bright bar in each decoded frame, in order
    QList<int> levels;     // the mean gray level of each decoded frame, in order
    QString errors;
};

Decoded Decode(const QString& path)
{
    Decoded decoded;
    const Probe probe = ProbeVideo(path);
    decoded.errors = probe.errors;
    if (!probe.errors.isEmpty())
        return decoded;
    decoded.width = probe.width;
    decoded.height = probe.height;
    decoded.framesCounted = probe.frames;
    QByteArray raw;
    if (!RunMediaTool("ffmpeg",
                      {"-v", "error", "-i", path, "-map", "0:v:0", "-fps_mode", "passthrough", "-f", "rawvideo",
                       "-pix_fmt", "gray", "-"},
                      &raw, &decoded.errors))
        return decoded;
    const int width = decoded.width;
    const int frameBytes = width * decoded.height;
    if (frameBytes <= 0)
        return decoded;
    for (int offset = 0; offset + frameBytes <= raw.size(); offset += frameBytes) {
        // The brightest column is the bar.
        int brightest = 0;
        qint64 best = -1;
        qint64 total = 0;
        for (int x = 0; x < width; ++x) {
            qint64 column = 0;
            for (int y = 0; y < decoded.height; ++y)
                column += static_cast<unsigned char>(raw[offset + y * width + x]);
            if (column > best) {
                best = column;
                brightest = x;
            }
            total += column;
        }
        decoded.bars.append(brightest);
        decoded.levels.append(int(total / frameBytes));
    }
    return decoded;
}

std::string Describe(const QList<int>& bars)
{
    std::string text = "bar columns:";
    for (int bar : bars)
        text += " " + std::to_string(bar);
    return text;
}

// Frame count, size and order of an animation made from `frames` generated frames.
void ExpectAnimation(const QString& path, int frames, int width, int height)
{
    SCOPED_TRACE(path.toStdString());
    ASSERT_TRUE(QFile::exists(path));
    const Decoded decoded = Decode(path);
    ASSERT_TRUE(decoded.errors.isEmpty()) << decoded.errors.toStdString();
    EXPECT_EQ(decoded.width, width);
    EXPECT_EQ(decoded.height, height);
    EXPECT_EQ(decoded.framesCounted, frames);
    ASSERT_EQ(decoded.bars.size(), frames) << Describe(decoded.bars);
    for (int k = 1; k < decoded.bars.size(); ++k)
        EXPECT_GT(decoded.bars[k], decoded.bars[k - 1]) << "frame " << k + 1 << ", " << Describe(decoded.bars);
}

// The tool's arguments for a job from in/ to out/<file> with the options.
QStringList JobArgs(const Workspace& ws, const char* file, const std::vector<const char*>& options)
{
    return QStringList{ws.work(), ws.in(), ws.out() + "/" + file} + ToQt(options);
}

// Makes kFrameCount frames named by `format` (%1: 1 to kFrameCount) from
// `source` in in/, and has the tool turn them into out/<file>: a successful run.
void MakeAnimation(const Workspace& ws, const QString& format, const char* source, const char* file,
                   const std::vector<const char*>& options)
{
    QString errors;
    ASSERT_TRUE(GenerateFrames(ws.in(), Names(format, kFrameCount), source, &errors)) << errors.toStdString();
    const ToolRun run = RunProgram(BuiltTool(), JobArgs(ws, file, options));
    ASSERT_TRUE(run.normalExit()) << run.describe();
    ASSERT_EQ(run.out.toStdString(), kSuccessText) << run.describe() << "\nlog:\n"
                                                   << LogIn(ws.work()).join('\n').toStdString();
}

// ---------------------------------------------------------------------------
// Frame series × output types

struct SeriesCase {
    const char* name;
    QStringList frames; // in frame order
    bool logo;          // an unrelated logo.png lies beside the frames
};

void PrintTo(const SeriesCase& c, std::ostream* out) { *out << c.name; }

const SeriesCase kSeries[] = {
    {"Unpadded", Names("frame_%1.png", kFrameCount), false},
    {"TrailingNumbers", Names("%1_view.png", kFrameCount), false},
    {"TwoLevels",
     {"shot_1_8.png", "shot_1_9.png", "shot_1_10.png", "shot_1_11.png", "shot_2_9.png", "shot_2_10.png",
      "shot_2_11.png", "shot_2_12.png", "shot_10_1.png", "shot_10_2.png", "shot_10_9.png", "shot_10_20.png"},
     false},
    {"BesideALogo", Names("pic_%1.png", kFrameCount), true},
    {"UpperCaseTif", Names("scan_%1.TIF", kFrameCount), false},
    // ffmpeg would take the pattern of GIF frames for one GIF file's name.
    {"GifFrames", Names("s_%1.gif", kFrameCount), false},
};

struct OutputCase {
    const char* name;
    const char* file;
    std::vector<const char*> options;
    int width;
    int height;
};

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

const OutputCase kOutputs[] = {
    {"Gif", "anim.gif", {"-FR", "12"}, 64, 48},        {"Mp4OddSize", "anim.mp4", {"-IMG_DIM", "65", "49"}, 66, 50},
    {"Avi", "anim.avi", {"-FR", "10"}, 64, 48},        {"Wmv", "anim.wmv", {}, 64, 48},
    {"MkvFallback", "anim.mkv", {"-SF", "2"}, 64, 48},
};

class SeriesTest : public ::testing::TestWithParam<std::tuple<SeriesCase, OutputCase>> {};

TEST_P(SeriesTest, AnimationHoldsEveryFrameInOrder)
{
    const auto& [series, output] = GetParam();
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    QString errors;
    ASSERT_TRUE(GenerateFrames(ws.in(), series.frames, kBarSource, &errors)) << errors.toStdString();
    if (series.logo) {
        ASSERT_TRUE(GenerateFrames(ws.in(), {"logo.png"}, "color=c=white:s=32x32", &errors)) << errors.toStdString();
    }
    const Tree sources = SnapshotTree(ws.in());
    ASSERT_EQ(sources.size(), series.frames.size() + (series.logo ? 1 : 0));

    RunOptions options;
    options.workingDirectory = ws.root();
    const ToolRun run = RunProgram(BuiltTool(), JobArgs(ws, output.file, output.options), options);
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.out.toStdString(), kSuccessText) << run.describe() << "\nlog:\n"
                                                   << LogIn(ws.work()).join('\n').toStdString() << "\nencoder:\n"
                                                   << ReadFile(ws.work() + "/" + kStdErrName).toStdString();

    ExpectAnimation(ws.out() + "/" + output.file, kFrameCount, output.width, output.height);
    EXPECT_TRUE(SameTree(sources, SnapshotTree(ws.in())));
    EXPECT_EQ(ToStd(LeftInWorkFolder(ws.work())), ToStd(kWorkAfterEncoder));
    EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd({output.file}));
}

INSTANTIATE_TEST_SUITE_P(RealEncoderSeries, SeriesTest,
                         ::testing::Combine(::testing::ValuesIn(kSeries), ::testing::ValuesIn(kOutputs)),
                         [](const ::testing::TestParamInfo<std::tuple<SeriesCase, OutputCase>>& info) {
                             return std::string(std::get<0>(info.param).name) + "To" + std::get<1>(info.param).name;
                         });

// ---------------------------------------------------------------------------
// Names that once lost frames: numbers alone (ffmpeg's own "%d.png" export),
// whose shared leading "1" was cut out of the numbers, and screenshots, whose
// numbers all read the same; and a series beside an image sharing its first
// letter, which once became the first frame. Frames of rising gray: every
// one in order, and nothing else.

struct NamingCase {
    const char* name;
    const char* format; // %1: 1 to 12
    QStringList others; // white images beside the frames, not part of the series
};

void PrintTo(const NamingCase& c, std::ostream* out) { *out << c.name; }

const NamingCase kNamings[] = {
    {"NumbersAlone", "%1.png", {}},
    {"ScreenshotsInBrackets", "Screenshot (%1).png", {}},
    {"BesideAnImageSharingTheFirstLetter", "frame_%1.png", {"flower.png"}},
};

class NamingTest : public ::testing::TestWithParam<NamingCase> {};

TEST_P(NamingTest, GifHoldsEveryFrameInNumberOrder)
{
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    QString errors;
    ASSERT_TRUE(GenerateFrames(ws.in(), GetParam().others, "color=c=white:s=64x48", &errors)) << errors.toStdString();
    ASSERT_NO_FATAL_FAILURE(MakeAnimation(ws, GetParam().format, kRisingGraySource, "anim.gif", {}));

    const Decoded decoded = Decode(ws.out() + "/anim.gif");
    ASSERT_TRUE(decoded.errors.isEmpty()) << decoded.errors.toStdString();
    EXPECT_EQ(decoded.framesCounted, kFrameCount);
    ASSERT_EQ(decoded.levels.size(), kFrameCount);
    for (int k = 1; k < decoded.levels.size(); ++k)
        EXPECT_GT(decoded.levels[k], decoded.levels[k - 1]) << "frame " << k + 1;
}

INSTANTIATE_TEST_SUITE_P(RealEncoderNaming, NamingTest, ::testing::ValuesIn(kNamings),
                         [](const ::testing::TestParamInfo<NamingCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// How fast each type plays. A GIF's argument lists give ffmpeg no input rate:
// it plays at ffmpeg's default of 25 frames per second times 1/-SF, and -FR
// has no effect on it. The other types play at -FR (the generic one times
// 1/-SF).

// The presentation times of the first video stream's frames, in seconds.
QList<double> FrameTimes(const QString& path, QString* errors)
{
    return ProbeEntries(path, "frame=best_effort_timestamp_time", errors);
}

struct SpeedCase {
    const char* name;
    const char* file;
    std::vector<const char*> options;
    double tenFrames; // seconds from the first frame to the eleventh
};

void PrintTo(const SpeedCase& c, std::ostream* out) { *out << c.name; }

const SpeedCase kSpeeds[] = {
    {"GifPlaysAt25ByDefault", "anim.gif", {}, 0.4},
    {"GifIgnoresTheFrameRate", "anim.gif", {"-FR", "10"}, 0.4},
    {"GifWithFactor2Point5PlaysAt10", "anim.gif", {"-SF", "2.5"}, 1.0},
    {"GifWithFactor2PlaysAt12Point5", "anim.gif", {"-FR", "10", "-SF", "2"}, 0.8},
    {"AviPlaysAtTheFrameRate", "anim.avi", {"-FR", "10", "-SF", "2"}, 1.0},
    {"Mp4PlaysAtTheFrameRate", "anim.mp4", {"-FR", "10", "-IMG_DIM", "64", "48"}, 1.0},
    {"WmvPlaysAtTheFrameRate", "anim.wmv", {"-FR", "10"}, 1.0},
    {"OtherTypesPlayAtTheFrameRateTimesTheFactor", "anim.mkv", {"-FR", "10", "-SF", "2"}, 2.0},
};

class SpeedTest : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(SpeedTest, PlaysAtTheDocumentedRate)
{
    const SpeedCase& c = GetParam();
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    ASSERT_NO_FATAL_FAILURE(MakeAnimation(ws, "frame_%1.png", kBarSource, c.file, c.options));

    QString errors;
    const QList<double> times = FrameTimes(ws.out() + "/" + c.file, &errors);
    ASSERT_EQ(times.size(), kFrameCount) << errors.toStdString();
    EXPECT_NEAR(times[10] - times[0], c.tenFrames, 0.005);
}

INSTANTIATE_TEST_SUITE_P(RealEncoderSpeed, SpeedTest, ::testing::ValuesIn(kSpeeds),
                         [](const ::testing::TestParamInfo<SpeedCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Every frame for its own time, at any factor: each packet lasts as long as
// the factor says (a GIF's delays, in hundredths, alike), and none is lost.

struct Packet {
    double start = 0;    // seconds
    double duration = 0; // seconds
};

// The packets of the first video stream, in the order they are shown.
QList<Packet> Packets(const QString& path, QString* errors)
{
    QByteArray out;
    QList<Packet> packets;
    if (!RunMediaTool("ffprobe",
                      {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time,duration_time", "-of",
                       "csv=p=0", path},
                      &out, errors))
        return packets;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() == 2)
            packets.append({fields[0].toDouble(), fields[1].toDouble()});
    }
    // A codec with B-frames stores packets out of that order.
    std::sort(packets.begin(), packets.end(), [](const Packet& a, const Packet& b) { return a.start < b.start; });
    return packets;
}

// The frames of an animated WebP, which ffmpeg 5.1 cannot read back, from its
// ANMF chunks: each one's duration in milliseconds (24 bits after the 12 bytes
// of the frame's place and size).
QList<Packet> WebpPackets(const QByteArray& webp)
{
    const auto number = [&webp](int at, int bytes) {
        int value = 0;
        for (int k = bytes - 1; k >= 0; --k)
            value = (value << 8) | uchar(webp[at + k]);
        return value;
    };
    QList<Packet> packets;
    double start = 0;
    for (int at = 12; at + 8 <= webp.size();) {
        const int length = number(at + 4, 4);
        if (length < 0 || at + 8 + length > webp.size())
            break;
        if (webp.mid(at, 4) == "ANMF" && length >= 16) {
            const double duration = number(at + 8 + 12, 3) / 1000.0;
            packets.append({start, duration});
            start += duration;
        }
        at += 8 + length + (length & 1);
    }
    return packets;
}

struct TimingCase {
    const char* name;
    const char* file;
    std::vector<const char*> options;
    double delay;     // seconds each frame shows
    double tolerance; // of a duration and a start: the container's time unit
};

void PrintTo(const TimingCase& c, std::ostream* out) { *out << c.name; }

const double kMs = 0.001;
const TimingCase kTimings[] = {
    // A GIF shows 25 / factor frames per second: delays of 4 x factor hundredths.
    {"GifFactor2Point5", "anim.gif", {"-SF", "2.5"}, 0.10, 1e-6},
    {"GifFactor1Point5", "anim.gif", {"-SF", "1.5"}, 0.06, 1e-6},
    {"GifFactorOneHalf", "anim.gif", {"-SF", "0.5"}, 0.02, 1e-6},
    {"GifFactorOneHalfIgnoresTheFrameRate", "anim.gif", {"-FR", "30", "-SF", "0.5"}, 0.02, 1e-6},
    // The generic list, WebP and APNG show -FR / factor frames per second.
    {"MkvFactorOneHalf", "anim.mkv", {"-SF", "0.5"}, 1.0 / 32, kMs},
    {"MkvFactor1Point5AtRate10", "anim.mkv", {"-FR", "10", "-SF", "1.5"}, 0.15, kMs},
    {"ApngFactorOneHalf", "anim.apng", {"-SF", "0.5"}, 1.0 / 32, kMs / 2},
    {"WebPFactorOneHalf", "anim.webp", {"-SF", "0.5"}, 1.0 / 32, kMs},
    {"WebPFactor2Point5", "anim.webp", {"-SF", "2.5"}, 2.5 / 16, kMs},
};

class TimingTest : public ::testing::TestWithParam<TimingCase> {};

TEST_P(TimingTest, EveryFrameShowsForItsOwnTime)
{
    const TimingCase& c = GetParam();
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    ASSERT_NO_FATAL_FAILURE(MakeAnimation(ws, "frame_%1.png", kBarSource, c.file, c.options));

    const QString path = ws.out() + "/" + c.file;
    QString errors;
    const bool webp = QString(c.file).endsWith(".webp");
    const QList<Packet> packets = webp ? WebpPackets(ReadFile(path)) : Packets(path, &errors);
    ASSERT_EQ(packets.size(), kFrameCount) << errors.toStdString();
    for (int k = 0; k < packets.size(); ++k) {
        EXPECT_NEAR(packets[k].duration, c.delay, c.tolerance) << "frame " << k + 1;
        EXPECT_NEAR(packets[k].start - packets[0].start, k * c.delay, c.tolerance) << "frame " << k + 1;
    }
    // Each frame once, in order: none dropped, none shown twice.
    if (!webp)
        ExpectAnimation(path, kFrameCount, 64, 48);
}

INSTANTIATE_TEST_SUITE_P(RealEncoderTiming, TimingTest, ::testing::ValuesIn(kTimings),
                         [](const ::testing::TestParamInfo<TimingCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Every frame in its own colours: the GIF palette comes from every frame.

// The colour at the centre of every decoded frame, as 0xRRGGBB, in order.
QList<int> CentreColours(const QString& path, int width, int height, QString* errors)
{
    QByteArray raw;
    QList<int> colours;
    if (!RunMediaTool("ffmpeg",
                      {"-v", "error", "-i", path, "-map", "0:v:0", "-fps_mode", "passthrough", "-vf",
                       QString("crop=1:1:%1:%2").arg(width / 2).arg(height / 2), "-f", "rawvideo", "-pix_fmt", "rgb24",
                       "-"},
                      &raw, errors))
        return colours;
    for (int at = 0; at + 3 <= raw.size(); at += 3)
        colours.append((uchar(raw[at]) << 16) | (uchar(raw[at + 1]) << 8) | uchar(raw[at + 2]));
    return colours;
}

bool SameColour(int colour, int expected)
{
    for (int shift : {16, 8, 0}) {
        if (std::abs(((colour >> shift) & 0xff) - ((expected >> shift) & 0xff)) > 8)
            return false;
    }
    return true;
}

TEST(RealEncoderColours, GifShowsColoursOnlyOneFrameHas)
{
    // 12 grey frames of 160x120; frame 2 pure red, frame 5 pure green.
    const char* source = "color=c=black:s=160x120:r=25,format=rgb24,"
                         "geq=r='if(eq(N,1),255,if(eq(N,4),0,128))':g='if(eq(N,4),255,if(eq(N,1),0,128))'"
                         ":b='if(eq(N,1)+eq(N,4),0,128)'";
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    ASSERT_NO_FATAL_FAILURE(MakeAnimation(ws, "frame_%1.png", source, "anim.gif", {}));

    QString errors;
    const QList<int> colours = CentreColours(ws.out() + "/anim.gif", 160, 120, &errors);
    ASSERT_EQ(colours.size(), kFrameCount) << errors.toStdString();
    for (int k = 0; k < colours.size(); ++k) {
        const int expected = k == 1 ? 0xff0000 : k == 4 ? 0x00ff00 : 0x808080;
        EXPECT_TRUE(SameColour(colours[k], expected))
            << "frame " << k + 1 << ": " << QString::number(colours[k], 16).toStdString() << ", expected "
            << QString::number(expected, 16).toStdString();
    }
}

// ---------------------------------------------------------------------------
// Paths the encoder would misread

struct PathCase {
    const char* name;
    const char* workDir; // relative to the scratch root
    const char* inDir;
    QStringList frames;
    QStringList args;   // "@R@": the scratch root; the tool runs in the scratch root
    const char* output; // relative to the scratch root
    int width;
    int height;
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

const PathCase kPathCases[] = {
    {"PercentInWorkingFolderGif",
     "wo%rk",
     "in",
     Names("frame_%1.png", kFrameCount),
     {"@R@/wo%rk", "@R@/in", "@R@/out/anim.gif"},
     "out/anim.gif",
     64,
     48},
    // A number field in the folder name is harmless where only the input pattern names it.
    {"PercentFieldInWorkingFolderAvi",
     "50%done",
     "in",
     Names("frame_%1.png", kFrameCount),
     {"@R@/50%done", "@R@/in", "@R@/out/anim.avi"},
     "out/anim.avi",
     64,
     48},
    {"PercentInWorkingFolderAvi",
     "wo%rk",
     "in",
     Names("frame_%1.png", kFrameCount),
     {"@R@/wo%rk", "@R@/in", "@R@/out/anim.avi"},
     "out/anim.avi",
     64,
     48},
    {"PercentInWorkingFolderProductFramesAvi",
     "wo%rk",
     "wo%rk",
     Names("_pltImgTemp_%1.png", 9),
     {"@R@/wo%rk", "@R@/wo%rk", "@R@/out/anim.avi", "-PELLIX_IMAGES", "1"},
     "out/anim.avi",
     64,
     48},
    {"WorkingFolderStartingWithDashMp4",
     "-work",
     "in",
     Names("frame_%1.png", kFrameCount),
     {"-work", "in", "out/anim.mp4", "-IMG_DIM", "64", "48"},
     "out/anim.mp4",
     64,
     48},
    {"WorkingFolderWithColonGif",
     "w:k",
     "in",
     Names("frame_%1.png", kFrameCount),
     {"w:k", "in", "out/anim.gif"},
     "out/anim.gif",
     64,
     48},
    {"OutputStartingWithDashAvi",
     "work",
     "in",
     Names("frame_%1.png", kFrameCount),
     {"work", "in", "-anim.avi"},
     "-anim.avi",
     64,
     48},
    {"OutputWithColonGif",
     "work",
     "in",
     Names("frame_%1.png", kFrameCount),
     {"work", "in", "a:b.gif"},
     "a:b.gif",
     64,
     48},
    {"ProductFramesGif",
     "work",
     "work",
     Names("_pltImgTemp_%1.png", 9),
     {"@R@/work", "@R@/work", "@R@/out/anim.gif", "-PELLIX_IMAGES", "1"},
     "out/anim.gif",
     64,
     48},
};

class PathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathTest, EncoderReadsAndWritesTheRightFiles)
{
    const PathCase& c = GetParam();
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    const QString workDir = ws.makeDir(c.workDir);
    QString errors;
    ASSERT_TRUE(GenerateFrames(ws.makeDir(c.inDir), c.frames, kBarSource, &errors)) << errors.toStdString();
    const Tree sources = Only(SnapshotTree(ws.path(c.inDir)), c.frames);
    ASSERT_EQ(sources.size(), c.frames.size());

    QStringList args;
    for (const QString& arg : c.args)
        args.append(QString(arg).replace("@R@", ws.root()));
    RunOptions options;
    options.workingDirectory = ws.root();
    const ToolRun run = RunProgram(BuiltTool(), args, options);
    ASSERT_TRUE(run.normalExit()) << run.describe();
    ASSERT_EQ(run.out.toStdString(), kSuccessText) << run.describe() << "\nlog:\n"
                                                   << LogIn(workDir).join('\n').toStdString() << "\nencoder:\n"
                                                   << ReadFile(workDir + "/" + kStdErrName).toStdString();

    ExpectAnimation(ws.path(c.output), c.frames.size(), c.width, c.height);
    EXPECT_TRUE(SameTree(sources, Only(SnapshotTree(ws.path(c.inDir)), c.frames)));
    QStringList left = kWorkAfterEncoder;
    if (QString(c.workDir) == c.inDir)
        left += c.frames;
    left.sort();
    EXPECT_EQ(ToStd(LeftInWorkFolder(workDir)), ToStd(left));
}

INSTANTIATE_TEST_SUITE_P(RealEncoderPaths, PathTest, ::testing::ValuesIn(kPathCases),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

// ffmpeg writes a palette path holding a number field ("50%done", "w%d") as
// a frame sequence, into another folder ("w1"): such a GIF job is refused
// before anything is staged, with nothing written anywhere but the log.
TEST(RealEncoderPaths, GifInFolderNamedLikeANumberFieldIsRefusedBeforeStaging)
{
    for (const char* folder : {"50%done", "w%d"}) {
        SCOPED_TRACE(folder);
        Workspace ws;
        ASSERT_TRUE(ws.isValid());
        const QString workDir = ws.makeDir(folder);
        const QString besides = ws.makeDir("w1");
        const QStringList frames = Names("frame_%1.png", kFrameCount);
        QString errors;
        ASSERT_TRUE(GenerateFrames(ws.in(), frames, kBarSource, &errors)) << errors.toStdString();
        const Tree sources = Only(SnapshotTree(ws.in()), frames);

        RunOptions options;
        options.workingDirectory = ws.root();
        const ToolRun run = RunProgram(BuiltTool(), {workDir, ws.in(), ws.out() + "/anim.gif"}, options);
        ASSERT_TRUE(run.normalExit()) << run.describe();
        EXPECT_EQ(run.out.toStdString(), kFailureText) << run.describe();
        const QString reason = "the working folder " + workDir
            + " holds a number field (%d): ffmpeg would write the GIF's palette into another folder; use a "
              "working folder without one for a GIF";
        EXPECT_TRUE(LogIn(workDir).contains(kCreator + "CreateAVI():" + reason)) << run.describe();
        EXPECT_TRUE(run.err.contains(reason.toUtf8())) << run.describe();
        EXPECT_TRUE(SameTree(sources, Only(SnapshotTree(ws.in()), frames)));
        EXPECT_EQ(ToStd(LeftInWorkFolder(workDir)), ToStd({kLogName}));
        EXPECT_EQ(ToStd(FolderEntries(besides)), ToStd({}));
        EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd({}));
    }
}

// ---------------------------------------------------------------------------
// An output file that is already there

struct ExistingOutputCase {
    const char* name;
    const char* file;
    bool replaced; // a GIF replaces it; the others are refused before anything is staged
};

void PrintTo(const ExistingOutputCase& c, std::ostream* out) { *out << c.name; }

const ExistingOutputCase kExistingOutputCases[] = {
    {"GifIsReplaced", "anim.gif", true},
    {"AviIsKeptAndTheJobFails", "anim.avi", false},
    {"Mp4IsKeptAndTheJobFails", "anim.mp4", false},
};

class ExistingOutputTest : public ::testing::TestWithParam<ExistingOutputCase> {};

TEST_P(ExistingOutputTest, GifReplacesItOthersRefuseItAtOnce)
{
    const ExistingOutputCase& c = GetParam();
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    QString errors;
    ASSERT_TRUE(GenerateFrames(ws.in(), Names("frame_%1.png", kFrameCount), kBarSource, &errors))
        << errors.toStdString();
    const QString output = ws.writeFile(QString("out/") + c.file, "an earlier animation");

    RunOptions options;
    options.workingDirectory = ws.root();
    // Well below the test's own bound: an encoder waiting for an answer would be stopped here.
    options.environment.insert("PELLIX_ENCODER_TIMEOUT", "60");
    const ToolRun run = RunProgram(BuiltTool(), {ws.work(), ws.in(), output, "-IMG_DIM", "64", "48"}, options);
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.exitCode, c.replaced ? 0 : 1);

    const QStringList messages = LogIn(ws.work());
    if (c.replaced) {
        EXPECT_EQ(run.out.toStdString(), kSuccessText) << run.describe();
        ExpectAnimation(output, kFrameCount, 64, 48);
    } else {
        EXPECT_EQ(run.out.toStdString(), kFailureText) << run.describe();
        EXPECT_EQ(ReadFile(output).toStdString(), "an earlier animation");
        EXPECT_TRUE(messages.contains(kCreator + "CreateAVI():the output " + output
                                      + " already exists: only a GIF replaces an existing file"))
            << messages.join('\n').toStdString();
        EXPECT_FALSE(messages.contains(kCreator + "RenameTheImageFiles():Start")) << "frames were staged";
    }
    EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd({c.file}));
    EXPECT_EQ(ToStd(LeftInWorkFolder(ws.work())), ToStd(c.replaced ? kWorkAfterEncoder : QStringList{kLogName}));
}

INSTANTIATE_TEST_SUITE_P(RealEncoderExistingOutput, ExistingOutputTest, ::testing::ValuesIn(kExistingOutputCases),
                         [](const ::testing::TestParamInfo<ExistingOutputCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Every frame found reaches the movie, or the run fails and leaves no movie

struct EveryFrameCase {
    const char* name;
    QStringList frames;  // generated in this order, into the image folder
    const char* inDir;   // the image folder, relative to the scratch root
    const char* workDir; // the working folder, relative to the scratch root
    const char* output;  // file name in out/
    QStringList options;
    // Changes the frames once they are made: "@IN@" is the image folder.
    std::function<void(const QString& in)> spoil;
    int frames_in_movie; // -1: the run fails
    const char* logLine; // the failure's line after the job's prefix ("@IN@", "@WORK@" expanded); "" on success
    const char* source = kBarSource; // what the frames show
};

void PrintTo(const EveryFrameCase& c, std::ostream* out) { *out << c.name; }

QStringList Spelled(const char* stem, const QStringList& extensions, int count)
{
    QStringList names;
    for (int k = 1; k <= count; ++k)
        names.append(QString("%1%2.%3").arg(stem).arg(k).arg(extensions[(k - 1) % extensions.size()]));
    return names;
}

void Rename(const QString& folder, const QString& from, const QString& to)
{
    ASSERT_TRUE(QFile::rename(folder + "/" + from, folder + "/" + to)) << from.toStdString();
}

void CutInHalf(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.resize(file.size() / 2)) << path.toStdString();
}

// An interrupted copy: the first third of the file.
void CutToAThird(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.resize(file.size() / 3)) << path.toStdString();
}

// Bytes of the middle overwritten: a whole file with damaged image data.
void DamageTheMiddle(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    ASSERT_TRUE(file.seek(file.size() / 2));
    file.write(QByteArray(24, '\x55'));
}

// Frames of 160x120 with detail everywhere: a cut lands in a JPEG's image data.
const char* const kTestPictureSource = "testsrc=size=160x120:rate=25";

const EveryFrameCase kEveryFrameCases[] = {
    // The pattern takes the first frame's extension: a JPEG or ".PNG" frame among png frames went missing.
    {"OtherFormatsAmongPngGif",
     Names("f_%1.png", kFrameCount),
     "in",
     "work",
     "anim.gif",
     {},
     [](const QString& in) {
         Rename(in, "f_5.png", "f_5.jpg");
         Rename(in, "f_9.png", "f_9.PNG");
     },
     -1,
     "frame @IN@/f_5.jpg is JPEG, but the series starts with PNG frames: the encoder reads one format per series"},
    {"JpegSpelledThreeWaysGif",
     Spelled("f_", {"jpg", "JPG", "jpeg"}, kFrameCount),
     "in",
     "work",
     "anim.gif",
     {},
     nullptr,
     kFrameCount,
     ""},
    {"JpegSpelledThreeWaysMp4",
     Spelled("f_", {"jpeg", "jpg", "JPG"}, kFrameCount),
     "in",
     "work",
     "anim.mp4",
     {"-IMG_DIM", "64", "48"},
     nullptr,
     kFrameCount,
     ""},
    // The encoder stops at the first number it cannot find.
    {"ProductFramesWithAGapGif",
     {"_pltImgTemp_0001.png", "_pltImgTemp_0002.png", "_pltImgTemp_0003.png", "_pltImgTemp_0005.png",
      "_pltImgTemp_0006.png", "_pltImgTemp_0007.png"},
     "work",
     "work",
     "anim.gif",
     {"-PELLIX_IMAGES", "1"},
     nullptr,
     -1,
     "frame @WORK@/_pltImgTemp_0004.png is missing"},
    {"ProductFramesOutsideTheWorkingFolderGif",
     Names("_pltImgTemp_%1.png", 9),
     "in",
     "work",
     "anim.gif",
     {"-PELLIX_IMAGES", "1"},
     nullptr,
     -1,
     "frame @IN@/_pltImgTemp_1.png is not the file the encoder reads: @WORK@/_pltImgTemp_1.png"},
    // ffmpeg skips (GIF) or repeats (MP4) a frame it cannot decode, and ends with 0.
    {"TruncatedFrameInTheMiddleGif",
     Names("f_%1.png", kFrameCount),
     "in",
     "work",
     "anim.gif",
     {},
     [](const QString& in) { CutInHalf(in + "/f_6.png"); },
     -1,
     "frame @IN@/f_6.png cannot be read: Unable to read image data (libpng error: Read Error)"},
    {"TruncatedFrameInTheMiddleMp4",
     Names("f_%1.png", kFrameCount),
     "in",
     "work",
     "anim.mp4",
     {"-IMG_DIM", "64", "48"},
     [](const QString& in) { CutInHalf(in + "/f_6.png"); },
     -1,
     "frame @IN@/f_6.png cannot be read: Unable to read image data (libpng error: Read Error)"},
    // ffmpeg draws a JPEG cut short from what there is and only warns ("EOI missing, emulating").
    {"TruncatedJpegFrameMp4",
     Names("f_%1.jpg", kFrameCount),
     "in",
     "work",
     "anim.mp4",
     {"-IMG_DIM", "64", "48"},
     [](const QString& in) { CutToAThird(in + "/f_6.jpg"); },
     -1,
     "frame @IN@/f_6.jpg cannot be read: Corrupt JPEG data: premature end of data segment",
     kTestPictureSource},
    {"TruncatedJpegFrameGif",
     Names("f_%1.jpg", kFrameCount),
     "in",
     "work",
     "anim.gif",
     {},
     [](const QString& in) { CutToAThird(in + "/f_6.jpg"); },
     -1,
     "frame @IN@/f_6.jpg cannot be read: Corrupt JPEG data: premature end of data segment",
     kTestPictureSource},
    // Damaged data, which ffmpeg draws over; frames Qt's reader reads without a complaint, or has no reader
    // for here (TIFF): ffprobe tells which one.
    {"DamagedJpegFrameMkv",
     Names("f_%1.jpg", kFrameCount),
     "in",
     "work",
     "anim.mkv",
     {},
     [](const QString& in) { DamageTheMiddle(in + "/f_4.jpg"); },
     -1,
     "frame @IN@/f_4.jpg cannot be read: *",
     kTestPictureSource},
    {"TruncatedBmpFrameAvi",
     Names("f_%1.bmp", kFrameCount),
     "in",
     "work",
     "anim.avi",
     {},
     [](const QString& in) { CutToAThird(in + "/f_6.bmp"); },
     -1,
     "frame @IN@/f_6.bmp cannot be read: the decoder could not decode it"},
    {"TruncatedTiffFrameGif",
     Names("f_%1.tiff", kFrameCount),
     "in",
     "work",
     "anim.gif",
     {},
     [](const QString& in) { CutToAThird(in + "/f_6.tiff"); },
     -1,
     "frame @IN@/f_6.tiff cannot be read: the decoder could not decode it"},
    {"TruncatedLastTiffFrameWmv",
     Names("f_%1.tiff", kFrameCount),
     "in",
     "work",
     "anim.wmv",
     {},
     [](const QString& in) { CutToAThird(in + "/f_12.tiff"); },
     -1,
     "frame @IN@/f_12.tiff cannot be read: the decoder could not decode it"},
    // ffmpeg 5.1 says "EOI missing, emulating" of these whole frames too.
    {"WholeJpegFramesMp4",
     Names("f_%1.jpg", kFrameCount),
     "in",
     "work",
     "anim.mp4",
     {"-IMG_DIM", "64", "48"},
     nullptr,
     kFrameCount,
     ""},
    {"GenericMkvKeepsEveryFrame",
     Names("f_%1.png", kFrameCount),
     "in",
     "work",
     "anim.mkv",
     {},
     nullptr,
     kFrameCount,
     ""},
    // The pattern's width once came from the last staged name split at the backslash.
    {"BackslashInWorkingFolderGif",
     Names("f_%1.png", kFrameCount),
     "in",
     "w\\k",
     "anim.gif",
     {},
     nullptr,
     kFrameCount,
     ""},
    {"BackslashInWorkingFolderProductFramesAvi",
     Names("_pltImgTemp_%1.png", 9),
     "w\\k",
     "w\\k",
     "anim.avi",
     {"-PELLIX_IMAGES", "1"},
     nullptr,
     9,
     ""},
};

class EveryFrameTest : public ::testing::TestWithParam<EveryFrameCase> {};

TEST_P(EveryFrameTest, MovieHoldsEveryFrameOrTheRunFailsAndLeavesNone)
{
    const EveryFrameCase& c = GetParam();
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    const QString in = ws.makeDir(c.inDir);
    const QString work = ws.makeDir(c.workDir);
    QString errors;
    ASSERT_TRUE(GenerateFrames(in, c.frames, c.source, &errors)) << errors.toStdString();
    if (c.spoil)
        c.spoil(in);
    const QStringList sourceNames = FolderEntries(in);
    const Tree sources = Only(SnapshotTree(in), sourceNames);

    const QString output = ws.out() + "/" + c.output;
    RunOptions options;
    options.workingDirectory = ws.root();
    const ToolRun run = RunProgram(BuiltTool(), QStringList{work, in, output} + c.options, options);
    ASSERT_TRUE(run.normalExit()) << run.describe();
    const QStringList messages = LogIn(work);
    const std::string context = run.describe() + "\nlog:\n" + messages.join('\n').toStdString();

    if (c.frames_in_movie >= 0) {
        ASSERT_EQ(run.out.toStdString(), kSuccessText) << context;
        ExpectAnimation(output, c.frames_in_movie, 64, 48);
    } else {
        EXPECT_EQ(run.out.toStdString(), kFailureText) << context;
        const QString prefix = kCreator + "CreateAVI():";
        const QString line = prefix + QString(c.logLine).replace("@IN@", in).replace("@WORK@", work);
        const auto said = std::find_if(messages.begin(), messages.end(),
                                       [&](const QString& message) { return LineMatches(message, line); });
        ASSERT_NE(said, messages.end()) << "expected: " << line.toStdString() << "\n" << context;
        // The user is told the same on standard error.
        EXPECT_EQ(run.err.toStdString(),
                  ("PellixAnimationConsole: " + said->mid(prefix.size()) + " (the run log is " + work + "/" + kLogName
                   + ")\n")
                      .toStdString());
        EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd({})) << "a failed run left a movie behind";
    }
    // The frames, product-made ones included, stay as they were; nothing staged stays.
    EXPECT_TRUE(SameTree(sources, Only(SnapshotTree(in), sourceNames)));
    for (const QString& name : FolderEntries(work)) {
        EXPECT_FALSE(name.startsWith("_console_pltImgTemp_") || name == "_tlp_palette_.png") << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(RealEncoderEveryFrame, EveryFrameTest, ::testing::ValuesIn(kEveryFrameCases),
                         [](const ::testing::TestParamInfo<EveryFrameCase>& info) { return info.param.name; });

// A long encode that keeps working finishes, however much longer than the
// limit it takes: frames of noise, which x264 encodes slowly, with a limit of
// a few seconds on the lack of progress.
TEST(RealEncoderWatchdog, LongEncodeThatKeepsWorkingFinishes)
{
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    const int frames = 60;
    QString errors;
    ASSERT_TRUE(GenerateFrames(ws.in(), Names("f_%1.png", frames),
                               "nullsrc=s=1280x720:r=25,geq=r='random(1)*255':g='random(2)*255':b='random(3)*255'",
                               &errors))
        << errors.toStdString();

    RunOptions options;
    options.workingDirectory = ws.root();
    options.environment.insert("PELLIX_ENCODER_TIMEOUT", "3");
    const QString output = ws.out() + "/long.mp4";
    const ToolRun run =
        RunProgram(BuiltTool(), {ws.work(), ws.in(), output, "-FR", "30", "-IMG_DIM", "1280", "720"}, options);
    ASSERT_TRUE(run.normalExit()) << run.describe();
    ASSERT_EQ(run.out.toStdString(), kSuccessText) << run.describe() << "\nlog:\n"
                                                   << LogIn(ws.work()).join('\n').toStdString();
    const Probe probe = ProbeVideo(output);
    ASSERT_TRUE(probe.errors.isEmpty()) << probe.errors.toStdString();
    EXPECT_EQ(probe.frames, frames);
    EXPECT_EQ(probe.width, 1280);
    EXPECT_EQ(probe.height, 720);
}

// ---------------------------------------------------------------------------
// Output types beyond the four classic ones: transport streams counted by
// ffprobe however many sections it prints, APNG and animated WebP looping
// forever.

// The play count of an animated PNG (0: forever) from its acTL chunk, walked
// chunk by chunk; -1 when there is none.
int ApngPlays(const QByteArray& png)
{
    const auto number = [&png](int at) {
        return int((uchar(png[at]) << 24) | (uchar(png[at + 1]) << 16) | (uchar(png[at + 2]) << 8)
                   | uchar(png[at + 3]));
    };
    for (int at = 8; at + 8 <= png.size();) {
        const int length = number(at);
        if (length < 0 || at + 12 + length > png.size())
            break;
        if (png.mid(at + 4, 4) == "acTL" && length >= 8)
            return number(at + 12);
        at += 12 + length;
    }
    return -1;
}

struct OutputTypeCase {
    const char* name;
    const char* file;
};

void PrintTo(const OutputTypeCase& c, std::ostream* out) { *out << c.name; }

const OutputTypeCase kOutputTypes[] = {
    {"Ts", "anim.ts"},
    {"M2ts", "anim.m2ts"},
    {"Mts", "anim.mts"},
    {"Vob", "anim.vob"},
    {"Apng", "anim.apng"},
    {"WebP", "anim.webp"},
    {"WebPUpperCase", "anim.WEBP"},
};

class OutputTypeTest : public ::testing::TestWithParam<OutputTypeCase> {};

TEST_P(OutputTypeTest, EveryFrameAndAnEndlessLoop)
{
    const OutputTypeCase& c = GetParam();
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    QString errors;
    ASSERT_TRUE(GenerateFrames(ws.in(), Names("f_%1.png", kFrameCount), kBarSource, &errors)) << errors.toStdString();
    const ToolRun run = RunProgram(BuiltTool(), JobArgs(ws, c.file, {}));
    ASSERT_TRUE(run.normalExit()) << run.describe();
    ASSERT_EQ(run.out.toStdString(), kSuccessText) << run.describe() << "\nlog:\n"
                                                   << LogIn(ws.work()).join('\n').toStdString();
    EXPECT_EQ(run.err.toStdString(), "");

    const QString output = ws.out() + "/" + c.file;
    if (QString(c.file).endsWith("webp", Qt::CaseInsensitive)) {
        // ffmpeg 5.1 cannot read an animated WebP: its chunks tell.
        const webp::Frames counted = webp::CountFramesInFile(output);
        EXPECT_EQ(static_cast<int>(counted.kind), static_cast<int>(webp::Kind::Animated))
            << counted.problem.toStdString();
        EXPECT_EQ(counted.frames, kFrameCount);
        EXPECT_EQ(counted.loopCount, 0);
        return;
    }
    ExpectAnimation(output, kFrameCount, 64, 48);
    if (QString(c.file).endsWith("apng")) {
        EXPECT_EQ(ApngPlays(ReadFile(output)), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(RealEncoderOutputTypes, OutputTypeTest, ::testing::ValuesIn(kOutputTypes),
                         [](const ::testing::TestParamInfo<OutputTypeCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Frames that change size mid-series make one GIF of the first frame's size,
// whatever the size option says (it is an MP4's): the others are fitted in.

class FramesOfTwoSizesTest : public ::testing::TestWithParam<std::vector<const char*>> {};

TEST_P(FramesOfTwoSizesTest, MakeOneGifOfTheFirstFramesSize)
{
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    QString errors;
    ASSERT_TRUE(GenerateFrames(ws.in(), {"p_1.png", "p_2.png", "p_3.png"}, "testsrc2=size=320x240:rate=25", &errors))
        << errors.toStdString();
    ASSERT_TRUE(GenerateFrames(ws.in(), {"p_4.png", "p_5.png", "p_6.png"}, "testsrc2=size=240x320:rate=25", &errors))
        << errors.toStdString();
    const ToolRun run = RunProgram(BuiltTool(), JobArgs(ws, "anim.gif", GetParam()));
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.out.toStdString(), kSuccessText) << run.describe();
    const Probe probe = ProbeVideo(ws.out() + "/anim.gif");
    ASSERT_TRUE(probe.errors.isEmpty()) << probe.errors.toStdString();
    EXPECT_EQ(probe.frames, 6);
    EXPECT_EQ(probe.width, 320);
    EXPECT_EQ(probe.height, 240);
}

INSTANTIATE_TEST_SUITE_P(RealEncoderFramesOfTwoSizes, FramesOfTwoSizesTest,
                         ::testing::Values(std::vector<const char*>{},
                                           std::vector<const char*>{"-IMG_DIM", "320", "240"}));

} // namespace
