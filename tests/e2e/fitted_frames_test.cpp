// Frames as people have them, end to end with the real encoder, every movie
// decoded again: transparent sprites, photos of both orientations, a 16:9
// render, series of mixed pixel formats and a damaged GIF frame.

#include "support/E2eSupport.h"
#include "support/Media.h"
#include "support/OrientedJpeg.h"
#include "support/RunLog.h"
#include "support/WebpDecode.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace e2e;

namespace {

// A movie's frames as a viewer shows them, as RGBA: WebP by libwebp's own
// animation decoder, anything else by ffmpeg, every frame as it stands.
WebpAnimation DecodeFrames(const QString& movie)
{
    if (movie.endsWith(".webp"))
        return DecodeWebp(movie);
    WebpAnimation decoded;
    const Probe probe = ProbeVideo(movie);
    if (!probe.errors.isEmpty()) {
        decoded.error = probe.errors;
        return decoded;
    }
    decoded.width = probe.width;
    decoded.height = probe.height;
    QByteArray raw;
    if (!RunMediaTool("ffmpeg",
                      {"-v", "error", "-i", movie, "-map", "0:v:0", "-fps_mode", "passthrough", "-f", "rawvideo",
                       "-pix_fmt", "rgba", "-"},
                      &raw, &decoded.error))
        return decoded;
    const int frameBytes = decoded.width * decoded.height * 4;
    for (int at = 0; frameBytes > 0 && at + frameBytes <= raw.size(); at += frameBytes)
        decoded.frames.append(raw.mid(at, frameBytes));
    return decoded;
}

// "r,g,b,a" of a pixel, for messages.
std::string Rgba(const QByteArray& pixel)
{
    std::string text;
    for (const char c : pixel)
        text += (text.empty() ? "" : ",") + std::to_string(static_cast<unsigned char>(c));
    return text;
}

// Opaque and near the colour: lossy codecs and palettes move colours a little.
bool Shows(const QByteArray& pixel, int r, int g, int b)
{
    const auto near = [&](int at, int value) { return std::abs(static_cast<unsigned char>(pixel[at]) - value) < 48; };
    return pixel.size() == 4 && near(0, r) && near(1, g) && near(2, b) && static_cast<unsigned char>(pixel[3]) > 200;
}

bool Transparent(const QByteArray& pixel) { return pixel.size() == 4 && static_cast<unsigned char>(pixel[3]) < 32; }

// The column of the brightest bar in each frame (kBarSource), in order.
QList<int> BarColumns(const WebpAnimation& decoded)
{
    QList<int> bars;
    for (const QByteArray& frame : decoded.frames) {
        int brightest = 0;
        qint64 best = -1;
        for (int x = 0; x < decoded.width; ++x) {
            qint64 column = 0;
            for (int y = 0; y < decoded.height; ++y)
                for (int c = 0; c < 3; ++c)
                    column += static_cast<unsigned char>(frame[(y * decoded.width + x) * 4 + c]);
            if (column > best) {
                best = column;
                brightest = x;
            }
        }
        bars.append(brightest);
    }
    return bars;
}

QStringList JobArgs(const Workspace& ws, const QString& output, const QStringList& options = {})
{
    return QStringList{ws.work(), ws.in(), ws.out() + "/" + output} + options;
}

// Runs the job; the movie decoded, or a failure of the test.
WebpAnimation MakeAndDecode(const Workspace& ws, const QString& output, const QStringList& options = {})
{
    const ToolRun run = RunProgram(BuiltTool(), JobArgs(ws, output, options));
    EXPECT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.out.toStdString(), kSuccessText) << run.describe() << LogIn(ws.work()).join('\n').toStdString();
    const WebpAnimation decoded = DecodeFrames(ws.out() + "/" + output);
    EXPECT_TRUE(decoded.error.isEmpty()) << decoded.error.toStdString();
    return decoded;
}

bool SkipWithoutWebpDecoder(const QString& output) { return output.endsWith(".webp") && !WebpDecoderAvailable(); }

// A job per output type into a fresh workspace; a WebP one needs libwebp's decoder to be checked.
class OutputTypeTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (SkipWithoutWebpDecoder(output))
            GTEST_SKIP() << "the tests were built without libwebp's decoder (libwebp-dev)";
        ASSERT_TRUE(ws.isValid());
    }
    const QString output = GetParam();
    Workspace ws;
};

std::string TypeName(const ::testing::TestParamInfo<const char*>& info)
{
    return QString(info.param).section('.', -1).toStdString();
}

// ---------------------------------------------------------------------------
// A red disc moving right over a transparent background: every frame shows
// only itself, the disc's earlier places transparent again.

using SpriteTest = OutputTypeTest;

TEST_P(SpriteTest, EachFrameShowsOnlyItself)
{
    QString errors;
    // The disc's centre moves 10 pixels a frame, more than its radius of 6.
    ASSERT_TRUE(GenerateFrames(ws.in(), Names("s_%1.png", 12),
                               "color=c=black@0:s=128x48:r=25,format=rgba,geq=r='255':g='0':b='0':"
                               "a='if(lt(hypot(X-(8+10*N),Y-24),6),255,0)'",
                               &errors))
        << errors.toStdString();
    const WebpAnimation movie = MakeAndDecode(ws, output);
    ASSERT_EQ(movie.frames.size(), 12);
    ASSERT_EQ(movie.width, 128);
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k + 1));
        EXPECT_TRUE(Shows(movie.pixel(k, 8 + 10 * k, 24), 255, 0, 0)) << Rgba(movie.pixel(k, 8 + 10 * k, 24));
        for (int before = 0; before < k; ++before)
            EXPECT_TRUE(Transparent(movie.pixel(k, 8 + 10 * before, 24)))
                << "the disc of frame " << before + 1
                << " is still there: " << Rgba(movie.pixel(k, 8 + 10 * before, 24));
    }
}

INSTANTIATE_TEST_SUITE_P(FittedFrames, SpriteTest, ::testing::Values("anim.webp", "anim.gif", "anim.apng"), TypeName);

// ---------------------------------------------------------------------------
// Photos of both orientations: each fitted into the first one's size (an
// MP4 into its own), keeping its aspect, padded black.

struct PhotoCase {
    const char* output;
    int width, height;
};

void PrintTo(const PhotoCase& c, std::ostream* out) { *out << c.output; }

class PhotoTest : public ::testing::TestWithParam<PhotoCase> {};

TEST_P(PhotoTest, EveryPhotoKeepsItsAspect)
{
    const PhotoCase& c = GetParam();
    if (SkipWithoutWebpDecoder(c.output))
        GTEST_SKIP() << "the tests were built without libwebp's decoder (libwebp-dev)";
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    QString errors;
    // Landscape, portrait, a smaller landscape, and a portrait of another height.
    const struct {
        const char* name;
        const char* colour;
        const char* size;
    } photos[] = {{"p_1.jpg", "red", "320x240"},
                  {"p_2.jpg", "lime", "240x320"},
                  {"p_3.jpg", "blue", "160x120"},
                  {"p_4.jpg", "yellow", "120x200"}};
    for (const auto& photo : photos)
        ASSERT_TRUE(
            GenerateFrames(ws.in(), {photo.name}, QString("color=c=%1:s=%2").arg(photo.colour, photo.size), &errors))
            << errors.toStdString();

    const WebpAnimation movie = MakeAndDecode(ws, c.output);
    ASSERT_EQ(movie.frames.size(), 4);
    EXPECT_EQ(movie.width, c.width);
    EXPECT_EQ(movie.height, c.height);
    const int middleX = movie.width / 2;
    const int middleY = movie.height / 2;
    const int left = 2;
    const int right = movie.width - 3;
    // The landscapes of the first photo's aspect fill the frame.
    for (const int k : {0, 2}) {
        const int r = k == 0 ? 255 : 0;
        const int b = k == 0 ? 0 : 255;
        for (const int x : {left, middleX, right})
            EXPECT_TRUE(Shows(movie.pixel(k, x, middleY), r, 0, b)) << "photo " << k + 1 << " at x " << x;
    }
    // The portraits stand in the middle, black beside them.
    for (const int k : {1, 3}) {
        SCOPED_TRACE("photo " + std::to_string(k + 1));
        const QByteArray centre = movie.pixel(k, middleX, middleY);
        EXPECT_TRUE(k == 1 ? Shows(centre, 0, 255, 0) : Shows(centre, 255, 255, 0)) << Rgba(centre);
        EXPECT_TRUE(Shows(movie.pixel(k, left, middleY), 0, 0, 0)) << Rgba(movie.pixel(k, left, middleY));
        EXPECT_TRUE(Shows(movie.pixel(k, right, middleY), 0, 0, 0)) << Rgba(movie.pixel(k, right, middleY));
        EXPECT_TRUE(Shows(movie.pixel(k, middleX, 2), k == 1 ? 0 : 255, 255, 0)) << "the portrait fills the height";
    }
}

INSTANTIATE_TEST_SUITE_P(FittedFrames, PhotoTest,
                         ::testing::Values(PhotoCase{"anim.gif", 320, 240}, PhotoCase{"anim.mp4", 800, 600},
                                           PhotoCase{"anim.avi", 320, 240}, PhotoCase{"anim.wmv", 320, 240},
                                           PhotoCase{"anim.webp", 320, 240}, PhotoCase{"anim.apng", 320, 240},
                                           PhotoCase{"anim.mkv", 320, 240}),
                         [](const ::testing::TestParamInfo<PhotoCase>& info) {
                             return QString(info.param.output).section('.', -1).toStdString();
                         });

// A portrait stored sideways with its orientation tag, as phones write them,
// between landscapes: turned upright and fitted. ffmpeg 5.1 builds its
// filters anew at each change of tag, which the movies of one encoder run
// without a frame-keeping filter take.
TEST(FittedFrames, PortraitTurnedByItsTagBetweenLandscapes)
{
    for (const char* output : {"anim.mp4", "anim.avi", "anim.wmv"}) {
        SCOPED_TRACE(output);
        Workspace ws;
        ASSERT_TRUE(ws.isValid());
        QString errors;
        ASSERT_TRUE(GenerateFrames(ws.in(), {"p_1.jpg", "p_3.jpg"}, "color=c=red:s=320x240", &errors))
            << errors.toStdString();
        ws.writeFile("in/p_2.jpg", JpegWithOrientation({320, 240}, 6)); // dark cyan, shown 240x320
        const WebpAnimation movie = MakeAndDecode(ws, output, {"-IMG_DIM", "320", "240"});
        ASSERT_EQ(movie.frames.size(), 3);
        EXPECT_TRUE(Shows(movie.pixel(1, 160, 120), 0, 128, 128)) << Rgba(movie.pixel(1, 160, 120));
        EXPECT_TRUE(Shows(movie.pixel(1, 2, 120), 0, 0, 0)) << Rgba(movie.pixel(1, 2, 120));
        EXPECT_TRUE(Shows(movie.pixel(1, 317, 120), 0, 0, 0)) << Rgba(movie.pixel(1, 317, 120));
        EXPECT_TRUE(Shows(movie.pixel(2, 2, 120), 255, 0, 0)) << Rgba(movie.pixel(2, 2, 120));
    }
}

// ---------------------------------------------------------------------------
// A 16:9 render into the default MP4: 800x600 of square pixels, letterboxed.

TEST(FittedFrames, WideRenderIsLetterboxedWithSquarePixels)
{
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    QString errors;
    ASSERT_TRUE(GenerateFrames(ws.in(), Names("r_%1.png", 3), "color=c=white:s=1280x720", &errors))
        << errors.toStdString();
    const WebpAnimation movie = MakeAndDecode(ws, "render.mp4");
    ASSERT_EQ(movie.frames.size(), 3);
    EXPECT_EQ(movie.width, 800);
    EXPECT_EQ(movie.height, 600);
    QByteArray aspect;
    ASSERT_TRUE(RunMediaTool("ffprobe",
                             {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=sample_aspect_ratio",
                              "-of", "csv=p=0", ws.out() + "/render.mp4"},
                             &aspect, &errors))
        << errors.toStdString();
    EXPECT_EQ(aspect.trimmed().toStdString(), "1:1");
    // 800x450 of picture from row 75 on.
    EXPECT_TRUE(Shows(movie.pixel(0, 400, 300), 255, 255, 255));
    EXPECT_TRUE(Shows(movie.pixel(0, 400, 80), 255, 255, 255)) << Rgba(movie.pixel(0, 400, 80));
    EXPECT_TRUE(Shows(movie.pixel(0, 400, 10), 0, 0, 0)) << Rgba(movie.pixel(0, 400, 10));
    EXPECT_TRUE(Shows(movie.pixel(0, 400, 590), 0, 0, 0)) << Rgba(movie.pixel(0, 400, 590));
}

// ---------------------------------------------------------------------------
// RGB frames with a grey, a 16-bit, a palette and an RGBA frame among them:
// every type makes all of them, in order.

using MixedFormatTest = OutputTypeTest;

TEST_P(MixedFormatTest, EveryFrameInOrder)
{
    QString errors;
    const QStringList names = Names("f_%1.png", 12);
    ASSERT_TRUE(GenerateFrames(ws.in(), names, kBarSource, &errors)) << errors.toStdString();
    const struct {
        int frame;
        const char* format;
    } others[] = {{3, "gray"}, {5, "rgb48be"}, {7, "pal8"}, {9, "rgba"}};
    for (const auto& other : others) {
        const QString made = ws.makeDir(other.format);
        ASSERT_TRUE(GenerateFrames(made, names, QString(kBarSource) + ",format=" + other.format, &errors))
            << errors.toStdString();
        const QString name = names[other.frame - 1];
        ASSERT_TRUE(QFile::remove(ws.in() + "/" + name));
        ASSERT_TRUE(QFile::copy(made + "/" + name, ws.in() + "/" + name));
    }
    const WebpAnimation movie = MakeAndDecode(ws, output);
    ASSERT_EQ(movie.frames.size(), 12);
    EXPECT_EQ(movie.width, output.endsWith(".mp4") ? 800 : 64);
    const QList<int> bars = BarColumns(movie);
    for (int k = 1; k < bars.size(); ++k)
        EXPECT_GT(bars[k], bars[k - 1]) << "frame " << k + 1;
}

INSTANTIATE_TEST_SUITE_P(FittedFrames, MixedFormatTest,
                         ::testing::Values("anim.gif", "anim.mp4", "anim.avi", "anim.wmv", "anim.webp", "anim.apng",
                                           "anim.mkv"),
                         TypeName);

// ---------------------------------------------------------------------------
// A frame with damaged data that ffmpeg only warns of, ending with 0: the
// run fails naming the frame.

struct DamageCase {
    const char* frames; // the frame names, %1 the number
    const char* output;
    int bytesFromEnd; // where three bytes are turned over: the image data, after any palette
    const char* said;
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.frames << " to " << c.output; }

class DamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamageTest, FrameWithDamagedDataIsNamed)
{
    const DamageCase& c = GetParam();
    {
        Workspace ws;
        ASSERT_TRUE(ws.isValid());
        QString errors;
        ASSERT_TRUE(GenerateFrames(ws.in(), Names(c.frames, 8), kBarSource, &errors)) << errors.toStdString();
        const QString damaged = QString(c.frames).arg(6);
        QFile frame(ws.in() + "/" + damaged);
        ASSERT_TRUE(frame.open(QIODevice::ReadWrite));
        QByteArray bytes = frame.readAll();
        for (int at = bytes.size() - c.bytesFromEnd; at < bytes.size() - c.bytesFromEnd + 3; ++at)
            bytes[at] = char(~bytes[at]);
        frame.seek(0);
        frame.write(bytes);
        frame.close();

        const ToolRun run = RunProgram(BuiltTool(), JobArgs(ws, c.output));
        ASSERT_TRUE(run.normalExit()) << run.describe();
        EXPECT_EQ(run.out.toStdString(), kFailureText) << run.describe();
        const QString line = "frame " + ws.in() + "/" + damaged + " cannot be read: " + c.said;
        EXPECT_TRUE(LogHoldsInOrder(LogIn(ws.work()), {kCreator + "CreateAVI():" + line}))
            << LogIn(ws.work()).join('\n').toStdString();
        EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd({}));
    }
}

INSTANTIATE_TEST_SUITE_P(FittedFrames, DamageTest,
                         ::testing::Values(DamageCase{"f_%1.gif", "anim.gif", 60, "LZW decode failed"},
                                           DamageCase{"f_%1.gif", "anim.mp4", 60, "LZW decode failed"},
                                           DamageCase{"f_%1.tif", "anim.gif", 366, "Copy went out of bounds"}));

} // namespace
