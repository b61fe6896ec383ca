/*
 * Checks the two questions put to ffprobe, how many packets a movie has and which frame of a
 * series is damaged, each as a pair of argument list and reader of the answer. The arguments fix
 * the form of the report that the reader then parses, so the two have to change together. The
 * reports are literal text and no ffprobe is run.
 */
#include "movie/FfprobeReports.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The separator keeps the borders between arguments visible: "-v error" passed as one argument
// would not equal "-v | error".
std::string Joined(const QStringList& list) { return list.join(" | ").toStdString(); }

TEST(FfprobeReports, MovieCheckCountsPacketsWithFfprobe)
{
    EXPECT_EQ(Joined(ffprobe::PacketCountArgs("/o/a.mkv")),
              Joined({"-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                      "stream=nb_read_packets", "-of", "csv=p=0", "/o/a.mkv"}));

    // 0 is a valid count, so -1 means that the text holds no usable one. The same number listed
    // twice is one stream seen twice and gives 12, while 12 and 13 contradict each other and give
    // -1. Trailing commas and empty lines are ignored, but words after the number are not.
    const struct {
        const char* printed;
        int count;
    } counts[] = {
        {"12\n", 12},
        {"1", 1},
        {"0\n", 0},
        {"", -1},
        {"N/A\n", -1},
        {"-3\n", -1},
        {"12 frames", -1},
        // A stream with programs (ts, m2ts, mts) is listed once per section, a vob with an empty nested one.
        {"12,\n\n\n12,\n\n", 12},
        {"12,\n\n", 12},
        {"12\n13\n", -1},
        {",\n", -1},
        {"12,,\n", 12},
    };
    for (const auto& c : counts)
        EXPECT_EQ(ffprobe::PacketCount(c.printed), c.count) << c.printed;
}

// ffprobe's frame report of a series of 3 frames, as ffprobe 5.1 prints it,
// and the frame it tells a problem with.
TEST(FfprobeReports, FirstDamagedFrameIsSkippedMissingOrComplainedOf)
{
    EXPECT_EQ(Joined(ffprobe::FrameReportArgs("/w/_console_pltImgTemp_%1d.jpg")),
              Joined({"-v", "error", "-threads", "1", "-show_log", "24", "-show_entries",
                      "frame=best_effort_timestamp:log=message", "-of", "compact", "/w/_console_pltImgTemp_%1d.jpg"}));
    const char* const notDecoded = "the decoder could not decode it";
    // The index counts from 0. A skipped time stamp is a frame not decoded: 0 and 2 out of 3 give
    // index 1. A log message belongs to the frame listed before it, and the first one is quoted,
    // without its bracketed prefix.
    const struct {
        const char* name;
        const char* report;
        // A frame missing at the end leaves no gap, so only this number reveals it: stamps 0 and 1
        // of 3 give index 2.
        int frames;
        int index; // -1: none
        const char* said;
    } cases[] = {
        {"every frame whole",
         "frame|best_effort_timestamp=0|\nframe|best_effort_timestamp=1|\nframe|best_effort_timestamp=2|\n", 3, -1, ""},
        {"every frame whole, no closing bar",
         "frame|best_effort_timestamp=0\nframe|best_effort_timestamp=1\nframe|best_effort_timestamp=2\n", 3, -1, ""},
        {"a JPEG drawn from part of its data",
         "frame|best_effort_timestamp=0|\nframe|best_effort_timestamp=1|log|message=[mjpeg @ 0x55d1] overread 8\n"
         "log|message=[mjpeg @ 0x55d1] EOI missing, emulating\n\nframe|best_effort_timestamp=2|\n",
         3, 1, "overread 8"},
        {"a further message on its own line", "frame|best_effort_timestamp=0|\nlog|message=[tiff @ 0x1] odd tag\n", 1,
         0, "odd tag"},
        {"a frame not decoded in the middle", "frame|best_effort_timestamp=0|\nframe|best_effort_timestamp=2|\n", 3, 1,
         notDecoded},
        {"the first frame not decoded", "frame|best_effort_timestamp=1|\nframe|best_effort_timestamp=2|\n", 3, 0,
         notDecoded},
        {"the last frame not decoded", "frame|best_effort_timestamp=0|\nframe|best_effort_timestamp=1|\n", 3, 2,
         notDecoded},
        {"no frame decoded", "", 3, 0, notDecoded},
        {"no frame handed over", "", 0, -1, ""},
        {"time stamps it cannot tell", "frame|best_effort_timestamp=N/A|\n", 3, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto damaged = ffprobe::FirstDamagedFrame(c.report, c.frames);
        ASSERT_EQ(damaged.has_value(), c.index >= 0);
        if (damaged) {
            EXPECT_EQ(damaged->index, c.index);
            EXPECT_EQ(damaged->said.toStdString(), c.said);
        }
    }
}

} // namespace
