#include "movie/Watchdog.h"

#include <gtest/gtest.h>

#include <vector>

#include <unistd.h>

namespace {

using watchdog::Sample;

TEST(Watchdog, ProgressIsAnyCaptureOrTheOutputGrowingOrAnotherFrameOpen)
{
    const Sample last{100, 10, 5000, 7, 50};
    const struct {
        const char* name;
        Sample now;
        bool progress;
    } cases[] = {
        {"nothing changed", {100, 10, 5000, 7}, false},
        {"standard error grew", {101, 10, 5000, 7}, true},
        {"standard output grew", {100, 11, 5000, 7}, true},
        {"output grew", {100, 10, 5001, 7}, true},
        {"output appeared", {100, 10, 0, -1}, false},
        {"another frame open", {100, 10, 5000, 8}, true},
        {"an earlier frame open (the second pass of a GIF)", {100, 10, 5000, 1}, true},
        {"no frame open", {100, 10, 5000, -1}, false},
        {"captures truncated", {0, 0, 5000, 7}, false},
        {"output truncated", {100, 10, 0, 7}, false},
        {"processor time used", {100, 10, 5000, 7, 51}, true},
        {"processor time unknown", {100, 10, 5000, 7, -1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(watchdog::ProgressSeen(last, c.now), c.progress);
    }
    EXPECT_TRUE(watchdog::ProgressSeen(Sample{0, 0, -1, -1}, Sample{0, 0, 0, -1}));
    // The first reading of the processor time is no progress in itself.
    EXPECT_FALSE(watchdog::ProgressSeen(Sample{0, 0, -1, -1, -1}, Sample{0, 0, -1, -1, 7}));
}

TEST(Watchdog, ProcessorTimeIsUserAndSystemTimeOfTheStatLine)
{
    const struct {
        const char* name;
        const char* stat;
        qint64 ticks;
    } cases[] = {
        {"ffmpeg", "4242 (ffmpeg) R 4200 4242 4200 0 -1 4194304 9520 0 0 0 1234 56 0 0 20 0 5 0 98765 1", 1290},
        {"a name with blanks and brackets", "17 (a (b) c) S 1 17 17 0 -1 0 0 0 0 0 7 3 0 0 20 0 1 0 5 1", 10},
        {"nothing used yet", "17 (x) S 1 17 17 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 5 1", 0},
        {"cut before the system time", "17 (x) S 1 17 17 0 -1 0 0 0 0 0 7", -1},
        {"no name", "17 x S 1 17 17 0 -1 0 0 0 0 0 7 3", -1},
        {"not numbers", "17 (x) S 1 17 17 0 -1 0 0 0 0 0 seven 3 0", -1},
        {"empty", "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(watchdog::CpuTicksFromStat(c.stat), c.ticks);
    }
    EXPECT_GE(watchdog::CpuTicksOfProcess(getpid()), 0);
    EXPECT_EQ(watchdog::CpuTicksOfProcess(-1), -1);
}

// Feeds samples at the given times; returns the first time the watchdog gave up, or -1.
qint64 GivesUpAt(int limitMs, const std::vector<std::pair<qint64, Sample>>& samples)
{
    watchdog::Watchdog dog(limitMs);
    for (const auto& [ms, sample] : samples) {
        if (dog.Expired(sample, ms))
            return ms;
    }
    return -1;
}

TEST(Watchdog, GivesUpOnlyAfterAWholeLimitWithoutProgress)
{
    const Sample quiet{0, 0, -1, -1};
    // Writes a line every second for a minute: never stopped at a 30 s limit.
    std::vector<std::pair<qint64, Sample>> busy;
    for (qint64 s = 1; s <= 60; ++s)
        busy.push_back({s * 1000, Sample{s * 80, 0, -1, -1}});
    EXPECT_EQ(GivesUpAt(30000, busy), -1);

    // Silent from the start.
    EXPECT_EQ(GivesUpAt(2000, {{500, quiet}, {1000, quiet}, {1999, quiet}, {2000, quiet}, {2500, quiet}}), 2000);
    // Silent after some work: counted from the last sign of progress.
    EXPECT_EQ(
        GivesUpAt(2000,
                  {{500, {10, 0, -1, -1}}, {1000, {20, 0, -1, -1}}, {2900, {20, 0, -1, -1}}, {3000, {20, 0, -1, -1}}}),
        3000);
    // Frames opened one after another, with moments between them when none is open.
    EXPECT_EQ(GivesUpAt(1000,
                        {{400, {0, 0, -1, 1}},
                         {800, {0, 0, -1, -1}},
                         {1200, {0, 0, -1, 2}},
                         {1600, {0, 0, -1, -1}},
                         {2000, {0, 0, -1, 3}},
                         {2400, {0, 0, -1, -1}}}),
              -1);
    // The same frame seen again after a moment with none open is no progress.
    EXPECT_EQ(
        GivesUpAt(1000, {{400, {0, 0, -1, 1}}, {800, {0, 0, -1, -1}}, {1200, {0, 0, -1, 1}}, {1400, {0, 0, -1, 1}}}),
        1400);
    // No limit: never given up.
    EXPECT_EQ(GivesUpAt(-1, {{1000, quiet}, {100000000, quiet}}), -1);
}

// Silent, writing nothing and opening no frame, but using the processor all
// the time: never given up.
TEST(Watchdog, AnEncoderUsingTheProcessorIsNeverGivenUp)
{
    std::vector<std::pair<qint64, Sample>> working;
    for (qint64 s = 1; s <= 40; ++s)
        working.push_back({s * 1000, Sample{0, 0, -1, -1, s * 100}});
    EXPECT_EQ(GivesUpAt(3000, working), -1);
    // The same time used all along: given up after the limit.
    std::vector<std::pair<qint64, Sample>> asleep;
    for (qint64 s = 1; s <= 10; ++s)
        asleep.push_back({s * 1000, Sample{0, 0, -1, -1, 5}});
    EXPECT_EQ(GivesUpAt(3000, asleep), 3000);
}

} // namespace
