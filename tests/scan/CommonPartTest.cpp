/*
 * Runs lists of image names through the two searches for the part that frame names share, one at
 * the start of the names and one at the end of their stems. Both prefer the part that touches a
 * number in the most names, and fall back to the part shared by the most names when no two names
 * have such a number. They differ when nothing is shared: the leading search then gives no value,
 * the trailing one still gives its last candidate. The rows share no state.
 */
#include "ScanTestSupport.h"
#include "scan/FrameSequence.h"

#include <gtest/gtest.h>

using scantest::InListingOrder;
using scantest::Range;

namespace {

struct LeadingCase {
    const char* what;
    QStringList names;
    // std::nullopt means that no part was found, which compares unequal to a part that is an empty
    // string.
    std::optional<QString> expected;
};

// Among s_0010, s_0011 and s_0020, the parts s_, s_0 and s_00 each have a digit after them in all
// three names, but s_001 in only two. The longest of the equal ones wins, so the answer is s_00.
TEST(CommonLeadingPartTest, FollowedByANumberInTheMostNamesLastExaminedWinsTies)
{
    // The order of the names in a row is part of the input, because it settles ties: a_ and b_
    // with two numbers each give b_ when b_2.png comes last, and a_ when a_2.png does.
    const LeadingCase cases[] = {
        {"padded frames: frame_0 is shared by only 99", Range("frame_%03d.png", 1, 120), QString("frame_")},
        {"unpadded frames: frame_1 is shared by only 32", InListingOrder(Range("frame_%d.png", 1, 120)),
         QString("frame_")},
        {"equal counts: the longer candidate wins", Range("_pltImgTemp_%04d.png", 1, 250), QString("_pltImgTemp_0")},
        {"an unrelated image does not shorten it",
         QStringList{"frame_001.png", "frame_002.png", "frame_010.png", "logo.png"}, QString("frame_0")},
        {"equal counts: the later name wins", {"a_1.png", "a_2.png", "b_1.png", "b_2.png"}, QString("b_")},
        {"equal counts: the latest name decides, not the latest group",
         {"a_1.png", "b_1.png", "b_2.png", "a_2.png"},
         QString("a_")},
        {"the most names with a number after it, not the most names",
         {"ab_1.png", "ab_2.png", "ac_1.png", "xyz_1.png", "xyz_2.png"},
         QString("xyz_")},
        {"other names sharing the first letters do not count",
         {"flower.png", "fog2.png", "frame_1.png", "frame_10.png", "frame_2.png"},
         QString("frame_")},
        {"names sharing the first letter do not count, even one with a number after it",
         {"f9x.png", "fa.png", "fb.png", "frame_1.png", "frame_2.png", "frame_3.png"},
         QString("frame_")},
        {"a number begins with a digit, or a sign and a digit",
         {"t-1.png", "t-2.png", "t+3.png", "t-x.png", "t-.png"},
         QString("t")},
        {"the end of a digit run shared by all", {"s_0010.png", "s_0011.png", "s_0020.png"}, QString("s_00")},
        {"the first number of two-level names",
         {"take1_2.png", "take1_3.png", "take2_1.png", "take2_2.png", "take2_3.png"},
         QString("take")},
        {"letter case matters", {"Frame_1.png", "frame_2.png", "frame_3.png"}, QString("frame_")},
        {"non-ASCII names", {"日本_1.png", "日本_2.png", "日x.png"}, QString("日本_")},
        // No two names carry a number after the same part: the part the most names share.
        {"no numbers: the most names, not the longest part",
         {"ab_a.png", "ab_b.png", "ac_a.png", "xyz_a.png", "xyz_b.png"},
         QString("a")},
        {"a part may run past a shorter name's stem", {"ab.png", "ab.pngx_1.png"}, QString("ab.png")},
        {"non-ASCII names without numbers", {"日本_a.png", "日本_b.png", "日x.png"}, QString("日")},
        {"a single image shares nothing", {"frame_001.png"}, std::nullopt},
        {"one-character stems have no candidate", {"a.png", "a.jpg"}, std::nullopt},
        {"names sharing nothing", {"a_1.png", "b_1.png", "c_1.png"}, std::nullopt},
        {"no names", {}, std::nullopt},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each failing row by its
    // description.
    for (const LeadingCase& c : cases)
        EXPECT_EQ(frameseq::CommonLeadingPart(c.names), c.expected) << c.what;
}

struct TrailingCase {
    const char* what;
    QStringList names;
    QString expected;
};

TEST(CommonTrailingPartTest, PrecededByANumberInTheMostStemsStoredEvenIfUnshared)
{
    // Candidates leave out at least the first character of a stem: frame_001 gives rame_001, and a
    // stem of one character gives none. In a_100, b_200 and c_300 both 0 and 00 follow a digit
    // three times, so the longer 00 wins.
    const TrailingCase cases[] = {
        {"numbers before a shared part", InListingOrder(Range("%d_view.png", 1, 120)), "_view"},
        {"nothing shared: the last candidate examined",
         {"a1.png", "a2.png", "b3.png", "c4.png", "d5.png", "e6.png"},
         "6"},
        {"a single name: its longest candidate", {"frame_001.png"}, "rame_001"},
        {"the extension is not part of it", {"1_v.png", "2_v.jpg", "3_w.png"}, "_v"},
        {"the most stems with a number before it", {"1_ab.png", "2_ab.png", "3_cb.png", "1_x.png"}, "_ab"},
        {"other stems sharing the last letters do not count",
         InListingOrder(Range("%d_view.png", 1, 12) << "overview.png"
                                                    << "review.png"),
         "_view"},
        {"the end of a digit run shared by all", {"a_100.png", "b_200.png", "c_300.png"}, "00"},
        {"equal counts: the later name wins", {"1_a.png", "2_a.png", "1_b.png", "2_b.png"}, "_b"},
        {"letter case matters", {"1_View.png", "2_view.png", "3_view.png"}, "_view"},
        // No two stems carry a number before the same part: the part the most stems share.
        {"no numbers: the most stems, not the longest part", {"x_ab.png", "y_ab.png", "z_cb.png", "x_x.png"}, "b"},
        {"no numbers: letter case matters", {"a_View.png", "b_view.png", "c_view.png"}, "iew"},
        {"one-character stems have no candidate", {"a.png", "b.png"}, ""},
        {"no names", {}, ""},
    };
    // QString compares null and empty strings as equal, so the rows expecting "" accept either.
    for (const TrailingCase& c : cases)
        EXPECT_EQ(frameseq::CommonTrailingPart(c.names), c.expected) << c.what;
}

} // namespace
