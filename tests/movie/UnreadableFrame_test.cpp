#include "movie/UnreadableFrame.h"

#include "support/DeclaredPng.h"
#include "support/OrientedJpeg.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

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

// ffmpeg refuses a picture unless (width + 128) x (height + 128) stays below INT_MAX / 8.
TEST(FrameSize, WhatTheEncoderTakesAndWhatTheToolDecodes)
{
    const struct {
        QSize size;
        bool encoderTakes;
        bool decoded;
    } cases[] = {
        {{800, 600}, true, true},       {{16384, 4096}, true, true},    {{8192, 8192}, true, true},
        {{8192, 8193}, true, false},    {{16385, 16}, true, false},     {{16255, 16255}, true, false},
        {{16256, 16256}, false, false}, {{60000, 60000}, false, false}, {{0, 600}, false, true},
        {{1000000, 1}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width()) + "x" + std::to_string(c.size.height()));
        EXPECT_EQ(framereading::EncoderTakesSize(c.size), c.encoderTakes);
        EXPECT_EQ(framereading::WithinDecodingBudget(c.size), c.decoded);
    }
}

// Frames are read again only when they are still regular files, whatever
// stands under their names now, and never waiting on one.
TEST_F(FrameFiles, FrameThatIsNoLongerARegularFileIsNamedAsSuch)
{
    QImage pixels(8, 8, QImage::Format_RGB32);
    pixels.fill(Qt::red);
    const QString good = m_folder.filePath("good.png");
    ASSERT_TRUE(pixels.save(good));
    const QString fifo = m_folder.filePath("fifo.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = m_folder.filePath("link.png");
    ASSERT_TRUE(QFile::link(good, link));
    const QString folder = m_folder.filePath("folder.png");
    ASSERT_TRUE(QDir().mkdir(folder));

    const struct {
        QString frame;
        const char* reason;
    } cases[] = {
        {fifo, "it is a FIFO, not a regular file"},
        {link, "it is a symbolic link, not a regular file"},
        {folder, "it is a folder, not a regular file"},
        {m_folder.filePath("gone.png"), "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame.toStdString());
        const auto unreadable = framereading::FirstUnreadableFrame({good, c.frame, good});
        ASSERT_TRUE(unreadable.has_value());
        EXPECT_EQ(unreadable->frame, c.frame);
        EXPECT_EQ(unreadable->reason.toStdString(), c.reason);
        EXPECT_FALSE(framereading::ShownSizeOf(c.frame).isValid());
        EXPECT_FALSE(framereading::ContentOf(c.frame).checkable);
    }
    EXPECT_FALSE(framereading::FirstUnreadableFrame({good, good}).has_value());
}

// A frame's size comes from its header before anything is decoded: one the
// encoder cannot take is named with its size, one beyond what the tool
// decodes is passed over; neither is decoded.
TEST_F(FrameFiles, FrameTooLargeIsNamedOrPassedOverWithoutDecoding)
{
    const QString huge = Write("huge.png", PngDeclaring({60000, 60000}));
    const QString large = Write("large.png", PngDeclaring({12000, 9000}));
    const QString cut = Write("cut.png", PngDeclaring({64, 48}));

    const auto named = framereading::FirstUnreadableFrame({large, huge, cut});
    ASSERT_TRUE(named.has_value());
    EXPECT_EQ(named->frame, huge);
    EXPECT_EQ(named->reason.toStdString(), "it is 60000x60000 pixels, more than the encoder takes");

    const auto passedOver = framereading::FirstUnreadableFrame({large, cut});
    ASSERT_TRUE(passedOver.has_value());
    EXPECT_EQ(passedOver->frame, cut);
    EXPECT_EQ(framereading::ShownSizeOf(huge), QSize(60000, 60000));
}

} // namespace
