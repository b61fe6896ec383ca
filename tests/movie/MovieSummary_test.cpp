/*
 * Checks what a finished movie's summary is made of: how long it plays, what size it has, and how
 * seconds and byte counts are written. Literal values go in and texts or sizes come out, so no
 * file and no encoder is involved. The last test fills a summary::Movie and reads the whole line
 * that summary::Line builds from it.
 */
#include "movie/MovieSummary.h"

#include <gtest/gtest.h>

namespace {

using encoder::OutputType;

TEST(MovieSummary, LengthFollowsTheRateEachTypePlaysAt)
{
    // The length is the frames divided by the rate the type really plays at. For WebP and APNG
    // that is rate / factor: 12 frames at 16 / 0.5 = 32 per second last 0.375 s.
    const struct {
        OutputType type;
        int frames, rate;
        float factor;
        double seconds;
    } cases[] = {
        {OutputType::Gif, 120, 16, 1.0f, 4.8},    // 25 frames per second; the rate has no effect
        {OutputType::Gif, 120, 16, 2.5f, 12.0},   // 10 frames per second
        {OutputType::Avi, 120, 10, 2.5f, 12.0},   // the factor has no effect
        {OutputType::Mp4, 3000, 30, 1.0f, 100.0}, //
        {OutputType::Wmv, 5, 2, 1.0f, 2.5},       //
        {OutputType::WebP, 120, 16, 2.0f, 15.0},  // the rate times 1/factor
        {OutputType::Apng, 12, 16, 0.5f, 0.375},  //
        {OutputType::Fallback, 16, 16, 1.0f, 1.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(summary::LengthSeconds(c.type, c.frames, c.rate, c.factor), c.seconds);
}

TEST(MovieSummary, OnlyAnMp4IsScaled)
{
    const QSize frames(321, 241);
    EXPECT_EQ(summary::MovieSize(OutputType::Mp4, frames, 640, 480), QSize(640, 480));
    // A width or height of 0 keeps that side of the frames, here 321.
    EXPECT_EQ(summary::MovieSize(OutputType::Mp4, frames, 0, 480), QSize(321, 480));
    EXPECT_EQ(summary::MovieSize(OutputType::Mp4, frames, 0, 0), frames);
    EXPECT_EQ(summary::MovieSize(OutputType::Gif, frames, 800, 600), frames);
    EXPECT_EQ(summary::MovieSize(OutputType::Avi, frames, 800, 600), frames);
    // With no frame size known the result stays invalid, and the requested 800x600 must not stand
    // in for it.
    EXPECT_FALSE(summary::MovieSize(OutputType::Gif, QSize(), 800, 600).isValid());
}

TEST(MovieSummary, NumbersAreWrittenPlainly)
{
    EXPECT_EQ(summary::SecondsText(12.0).toStdString(), "12 s");
    EXPECT_EQ(summary::SecondsText(12.5).toStdString(), "12.5 s");
    // Seconds are rounded to two decimals at most, and trailing zeros are dropped.
    EXPECT_EQ(summary::SecondsText(0.375).toStdString(), "0.38 s");
    EXPECT_EQ(summary::SecondsText(0.12).toStdString(), "0.12 s");
    EXPECT_EQ(summary::SecondsText(100.0).toStdString(), "100 s");
    EXPECT_EQ(summary::BytesText(56).toStdString(), "56 bytes");
    EXPECT_EQ(summary::BytesText(999).toStdString(), "999 bytes");
    EXPECT_EQ(summary::BytesText(1000).toStdString(), "1.0 kB");
    EXPECT_EQ(summary::BytesText(48200).toStdString(), "48.2 kB");
    // The unit is chosen after rounding: 999.96 kB would round to "1000.0 kB", so it moves up to
    // MB.
    EXPECT_EQ(summary::BytesText(999960).toStdString(), "1.0 MB");
    EXPECT_EQ(summary::BytesText(1234567).toStdString(), "1.2 MB");
    EXPECT_EQ(summary::BytesText(3400000000LL).toStdString(), "3.4 GB");
}

TEST(MovieSummary, LineNamesOutputFramesSizeLengthAndFileSize)
{
    summary::Movie movie{"/data/out/anim.gif", 120, QSize(800, 600), 12.0, 1234567};
    EXPECT_EQ(summary::Line(movie).toStdString(), "/data/out/anim.gif: 120 frames, 800x600, 12 s, 1.2 MB");
    // One frame takes the singular, and an invalid size drops out of the line together with its
    // comma.
    movie.frames = 1;
    movie.size = QSize();
    movie.seconds = 0.04;
    movie.bytes = 56;
    EXPECT_EQ(summary::Line(movie).toStdString(), "/data/out/anim.gif: 1 frame, 0.04 s, 56 bytes");
}

} // namespace
