#include "movie/Progress.h"

#include <gtest/gtest.h>

namespace {

// The time left is the time so far for each frame done, for each frame to go.
TEST(TimeLeft, IsEstimatedFromThePaceOfTheFramesDone)
{
    const struct {
        int done, frames;
        qint64 elapsedMs, leftMs;
    } cases[] = {
        {385, 3000, 22900, 155541}, // the run: 22.9 s for 385 frames
        {1, 2, 1000, 1000},
        {1500, 3000, 60000, 60000},
        {2999, 3000, 2999, 1},
        // Nothing to estimate from: no frame done, no time gone, every frame done, or past the end.
        {0, 3000, 5000, -1},
        {-1, 3000, 5000, -1},
        {10, 3000, 0, -1},
        {3000, 3000, 60000, -1},
        {3001, 3000, 60000, -1},
        {10, 0, 1000, -1},
        // No overflow on a long run of many frames.
        {1, 100000000, 36000000, 3599999964000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.done) + " of " + std::to_string(c.frames));
        EXPECT_EQ(progress::TimeLeftMs(c.done, c.frames, c.elapsedMs), c.leftMs);
    }
}

TEST(TimeLeft, IsWrittenInSecondsMinutesOrHours)
{
    const struct {
        qint64 ms;
        const char* text;
    } cases[] = {
        {-1, ""},
        {0, "about 1 s left"},
        {1, "about 1 s left"},
        {1000, "about 1 s left"},
        {1001, "about 2 s left"},
        {59000, "about 59 s left"},
        {59001, "about 1 min 0 s left"},
        {155541, "about 2 min 36 s left"},
        {3599000, "about 59 min 59 s left"},
        {3600000, "about 1 h 0 min left"},
        {3900000, "about 1 h 5 min left"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(progress::TimeLeftText(c.ms).toStdString(), c.text) << c.ms;
}

TEST(EncodingText, ShowsTheTimeLeftOnceAFrameIsDone)
{
    EXPECT_EQ(progress::EncodingText(1, 1, 385, 3000, 22900).toStdString(),
              "Encoder run 1 of 1: frame 385 of 3000, 22.9 s, about 2 min 36 s left");
    EXPECT_EQ(progress::EncodingText(1, 2, 0, 3000, 900).toStdString(), "Encoder run 1 of 2: frame 0 of 3000, 0.9 s");
    // The position unknown: nothing to estimate from.
    EXPECT_EQ(progress::EncodingText(2, 2, -1, 12, 1500).toStdString(), "Encoder run 2 of 2: 12 frames, 1.5 s");
    EXPECT_EQ(progress::EncodingText(2, 2, 12, 12, 1500).toStdString(), "Encoder run 2 of 2: frame 12 of 12, 1.5 s");
}

} // namespace
