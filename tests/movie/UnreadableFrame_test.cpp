#include "movie/UnreadableFrame.h"

#include "support/OrientedJpeg.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FrameFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    QString Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    QTemporaryDir m_folder;
};

// ffmpeg turns a frame by its orientation tag: so does the size a failed GIF compares.
TEST_F(FrameFiles, ShownSizeTurnsByTheOrientationTag)
{
    const struct {
        int orientation;
        QSize shown;
    } cases[] = {
        {0, QSize(320, 240)},                       // no tag
        {1, QSize(320, 240)},                       // upright
        {3, QSize(320, 240)},                       // upside down
        {6, QSize(240, 320)},                       // turned a quarter clockwise, as phones take portraits
        {8, QSize(240, 320)}, {5, QSize(240, 320)}, // mirrored and turned
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        const QString photo =
            Write(QString("p_%1.jpg").arg(c.orientation), JpegWithOrientation({320, 240}, c.orientation));
        EXPECT_EQ(framereading::ShownSizeOf(photo), c.shown);
    }
    EXPECT_FALSE(framereading::ShownSizeOf(Write("text.png", "hello")).isValid());
}

// The first frame's header tells what the frames are fitted into, and whether the padding is see-through.
TEST_F(FrameFiles, LookTellsTheShownSizeAndAlpha)
{
    const auto png = [](QImage::Format format) {
        QImage image(QSize(20, 10), format);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    const struct {
        const char* name;
        QByteArray bytes;
        QSize shown;
        bool alpha;
    } cases[] = {
        {"rgba.png", png(QImage::Format_ARGB32), {20, 10}, true},
        {"rgb.png", png(QImage::Format_RGB32), {20, 10}, false},
        {"grey.png", png(QImage::Format_Grayscale8), {20, 10}, false},
        {"portrait.jpg", JpegWithOrientation({320, 240}, 6), {240, 320}, false},
        {"empty.png", "", QSize(), false},
        {"text.png", "hello", QSize(), false},
        // A JPEG reader whose header read failed is asked nothing more.
        {"text.jpeg", "image bytes of text.jpeg", QSize(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const framereading::FrameLook look = framereading::LookOf(Write(c.name, c.bytes));
        EXPECT_EQ(look.shown, c.shown);
        EXPECT_EQ(look.hasAlpha, c.alpha);
    }
}

TEST_F(FrameFiles, ContentIsToldFromTheBytesNotTheName)
{
    const QByteArray jpeg = JpegWithOrientation({16, 16}, 0);
    const struct {
        const char* name;
        QByteArray bytes;
        const char* format;
    } cases[] = {
        {"f.jpg", jpeg, "jpeg"}, {"f.gif", jpeg, "jpeg"},
        {"f.png", jpeg, "jpeg"}, {"t.png", "hello, this is text\n", ""},
        {"e.png", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const framechecks::FrameContent content = framereading::ContentOf(Write(c.name, c.bytes));
        EXPECT_TRUE(content.checkable);
        EXPECT_EQ(content.format.toStdString(), c.format);
        EXPECT_EQ(content.head, c.bytes.left(64));
    }
}

} // namespace
