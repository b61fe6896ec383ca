/*
 * Checks how a list of image names becomes a shared part and an ordered list of frame paths,
 * without files on disk. The tables of SelectionCase go through ExpectScan, which fills a
 * p3dGetCAEData by hand, runs GetCommonFileName and then GetCAEData, and compares the members they
 * leave behind. The later tests call single steps, to pin down what each does to values already
 * stored in the object.
 */
#include "ScanTestSupport.h"
#include "scan/FrameSequence.h"
#include "scan/p3dGetCAEData.h"

#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using scantest::InListingOrder;
using scantest::Prefixed;
using scantest::Range;

namespace {

// One listing with its expected outcome. The names in frames need not occur in listed: two-level
// sequences get paths rebuilt with the extension of the first listed name.
struct SelectionCase {
    const char* what;
    QStringList listed; // in listing order
    QString commonName; // after the scan
    QStringList frames; // file names of the expected paths, in frame order
};

// Runs both stages of a scan on a listing given directly.
void ExpectScan(const SelectionCase& c)
{
    SCOPED_TRACE(c.what);
    p3dGetCAEData scanner;
    scanner.m_sImageFolder = "/data/in";
    // Takes the place of GetFilesFromDirectory; the names are used in just the order given, so a
    // case may also pass an order that no folder listing would produce.
    scanner.m_lstImageFiles = c.listed;
    // GetCommonFileName goes first because its result is what GetCAEData selects by. GetCAEData
    // may replace that name by a shared trailing part, hence the check of m_sCommonName only after
    // both.
    EXPECT_TRUE(scanner.GetCommonFileName());
    EXPECT_TRUE(scanner.GetCAEData());
    EXPECT_EQ(scanner.m_sCommonName, c.commonName);
    EXPECT_EQ(scanner.m_lstFramePaths, Prefixed("/data/in/", c.frames));
    EXPECT_EQ(scanner.m_lstImageFiles, c.listed);
}

TEST(FrameSelectionTest, WorkedExamples)
{
    // With 250 four-digit numbers, _pltImgTemp_ and _pltImgTemp_0 both fit every name, and the
    // longer one, examined later, wins. For 1_view to 120_view the best leading part is 1,
    // followed by a digit in 31 names; it starts only 32 of 120, below half, so the trailing part
    // takes over. In a1 to e6 the part a starts 2 of 6 names, again below half; no ending is
    // shared, so the last one examined, 6, is used and a single frame remains.
    const SelectionCase cases[] = {
        {"padded numbers", Range("frame_%03d.png", 1, 120), "frame_", Range("frame_%03d.png", 1, 120)},
        {"unpadded numbers are put in number order", InListingOrder(Range("frame_%d.png", 1, 120)), "frame_",
         Range("frame_%d.png", 1, 120)},
        {"product-made frames", Range("_pltImgTemp_%04d.png", 1, 250), "_pltImgTemp_0",
         Range("_pltImgTemp_%04d.png", 1, 250)},
        {"an unrelated image is left out", Range("frame_%03d.png", 1, 10) << "logo.png", "frame_0",
         Range("frame_%03d.png", 1, 10)},
        {"numbers before a shared trailing part", InListingOrder(Range("%d_view.png", 1, 120)), "_view",
         Range("%d_view.png", 1, 120)},
        {"two-level numbers",
         {"shot_1_5.png", "shot_2_10.png", "shot_2_9.png"},
         "shot_",
         {"shot_1_5.png", "shot_2_9.png", "shot_2_10.png"}},
        {"half of the names suffice", {"a_1.png", "a_2.png", "b_1.png", "b_2.png"}, "b_", {"b_1.png", "b_2.png"}},
        {"a single image: the whole stem is read", {"frame_001.png"}, "", {"frame_001.png"}},
        {"equal numbers keep both names", {"frame_01.png", "frame_1.png"}, "frame_", {"frame_01.png", "frame_1.png"}},
        {"non-numbers read as 0 and keep both names",
         {"frame_a.png", "frame_b.png"},
         "frame_",
         {"frame_a.png", "frame_b.png"}},
        {"an unshared trailing part is still used",
         {"a1.png", "a2.png", "b3.png", "c4.png", "d5.png", "e6.png"},
         "6",
         {"e6.png"}},
        {"two-level paths take the first listed extension",
         {"aaa.jpg", "shot_1_1.png", "shot_1_2.png", "shot_2_1.png"},
         "shot_",
         {"shot_1_1.jpg", "shot_1_2.jpg", "shot_2_1.jpg"}},
        {"no images", {}, "", {}},
    };
    for (const SelectionCase& c : cases)
        ExpectScan(c);
}

// Everyday folders of frames: every image once, in the order its name says.
TEST(FrameSelectionTest, EveryImageOnceInTheOrderItsNameSays)
{
    const QStringList fromFfmpeg = Range("%d.png", 1, 12);
    const QStringList hundred = Range("%d.png", 1, 100);
    const QStringList fromZero = Range("%d.png", 0, 11);
    const QStringList brackets = {"Screenshot (1).png", "Screenshot (2).png", "Screenshot (3).png",
                                  "Screenshot (10).png", "Screenshot (11).png"};
    // The part behind the shared one, such as 10-00, is no integer and reads as 0 in each name, so
    // the order comes from comparing the names themselves.
    const QStringList underscores = Range("Screenshot_from_2026-12-16_10-%02d-00.png", 10, 21);
    // Here 9.59.59 must precede 10.00.01. Both read as 0, and the comparison of names takes each
    // run of digits as a number, so 9 comes before 10.
    const QStringList dots = {"Screenshot 2026-12-16 at 9.59.59.png", "Screenshot 2026-12-16 at 10.00.01.png",
                              "Screenshot 2026-12-16 at 10.11.12.png", "Screenshot 2026-12-16 at 10.11.40.png",
                              "Screenshot 2026-12-16 at 10.12.05.png"};
    // A bracketed number leaves 2) or 10) as the variable part, which also reads as 0 and is
    // ordered by name. The last three times all have a digit behind 10.1, which makes the shared
    // part end in the middle of a number.
    const SelectionCase cases[] = {
        {"ffmpeg's own %d.png export", InListingOrder(fromFfmpeg), "", fromFfmpeg},
        {"numbers alone up to 100", InListingOrder(hundred), "", hundred},
        {"numbers alone from 0", InListingOrder(fromZero), "", fromZero},
        {"numbers in brackets", InListingOrder(brackets), "Screenshot (", brackets},
        {"date and time joined by underscores", underscores, "Screenshot_from_2026-12-16_10-", underscores},
        {"date and time with blanks and dots", InListingOrder(dots), "Screenshot 2026-12-16 at ", dots},
        {"three of the time names alone", dots.mid(2), "Screenshot 2026-12-16 at 10.1", dots.mid(2)},
        {"equal numbers keep both names", {"frame_01.png", "frame_1.png"}, "frame_", {"frame_01.png", "frame_1.png"}},
        {"non-numbers keep both names", {"frame_a.png", "frame_b.png"}, "frame_", {"frame_a.png", "frame_b.png"}},
        // Unchanged: the half rule with ties to the last examined, and an unrelated image left out.
        {"half of the names suffice", {"a_1.png", "a_2.png", "b_1.png", "b_2.png"}, "b_", {"b_1.png", "b_2.png"}},
        {"an unrelated image is left out", Range("frame_%03d.png", 1, 10) << "logo.png", "frame_0",
         Range("frame_%03d.png", 1, 10)},
    };
    for (const SelectionCase& c : cases)
        ExpectScan(c);
}

TEST(FrameSelectionTest, NamesOfDigitsAlone)
{
    // Digits alone win from half of the names on: 2 of 4 suffice, 1 of 3 does not. In the last
    // case none of the ten stems counts as digits alone, and the five f_ names are just the half
    // needed to keep the leading part.
    const SelectionCase cases[] = {
        {"other images are left out",
         InListingOrder(Range("%d.png", 1, 12) << "logo.png"
                                               << "title_1.png"),
         "", Range("%d.png", 1, 12)},
        {"exactly half suffices", {"1.png", "2.png", "a_1.png", "a_2.png"}, "", {"1.png", "2.png"}},
        {"fewer than half: the shared part as before", {"1.png", "a_1.png", "a_2.png"}, "a_", {"a_1.png", "a_2.png"}},
        {"equal numbers keep both, padded first", {"01.png", "1.png", "2.png"}, "", {"01.png", "1.png", "2.png"}},
        {"out of range reads 0", {"5.png", "99999999999.png"}, "", {"99999999999.png", "5.png"}},
        {"any extension and letter case", {"1.JPG", "2.jpeg", "3.Png"}, "", {"1.JPG", "2.jpeg", "3.Png"}},
        // Only ASCII digits, and the whole stem: these read as before.
        {"signs, blanks, other digits and dots are not digits alone",
         InListingOrder(Range("f_%d.png", 1, 5) << "+1.png"
                                                << "-2.png"
                                                << " 3.png"
                                                << "\u0664.png"
                                                << "1.5.png"),
         "f_", Range("f_%d.png", 1, 5)},
    };
    for (const SelectionCase& c : cases)
        ExpectScan(c);
}

// Random names of letters and digits, none holding "_".
QStringList UnrelatedNames(int count, unsigned seed)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> length(3, 12);
    // The array size counts the closing zero byte: 36 characters make it 37, and 37 - 2 = 35 is
    // the last valid index, as both bounds of the distribution are inclusive.
    std::uniform_int_distribution<int> letter(0, int(sizeof alphabet) - 2);
    QSet<QString> names;
    // The set drops repeated names, so the loop runs until enough different ones exist.
    while (names.size() < count) {
        QString name;
        for (int n = length(rng); n > 0; --n)
            name.append(QLatin1Char(alphabet[letter(rng)]));
        names.insert(name + ".png");
    }
    // A QSet has no defined order; the caller has to sort the names before using them as a
    // listing.
    return names.values();
}

// Images that share only the series' first letters, or the series' part
// without a number next to it, are not frames.
TEST(FrameSelectionTest, OnlyTheSequencesOwnImages)
{
    const QStringList twelve = Range("frame_%d.png", 1, 12);
    const QStringList views = Range("%d_view.png", 1, 12);
    const QStringList shots = Range("shot_%04d.png", 1, 100);
    const QStringList many = Range("frame_%d.png", 1, 20000);
    const QStringList unrelated = UnrelatedNames(20000, 23u);
    // Guards the strength of the random case: about 20000 / 36, or 555, names should begin with f,
    // and with only a few of them a selection by first letter could go unnoticed.
    ASSERT_GT(std::count_if(unrelated.begin(), unrelated.end(), [](const QString& n) { return n.startsWith('f'); }),
              400);
    // frame_cover.png begins with the whole shared part but has no number behind it, so it drops
    // out; top_view.png does so at the other end. In the random case 20000 of 40000 names are
    // frames, exactly the half that keeps the leading part in use. When no name has a number,
    // dropping would leave nothing, so all stay.
    const SelectionCase cases[] = {
        {"an image sharing the first letter", InListingOrder(twelve + QStringList{"flower.png"}), "frame_", twelve},
        {"images sharing the first letters, or the whole part",
         InListingOrder(twelve + QStringList{"fog.png", "final_v2.png", "frame_cover.png"}), "frame_", twelve},
        {"an image sharing the first letter of padded frames", InListingOrder(shots + QStringList{"sky_texture.png"}),
         "shot_0", shots},
        {"as many random names as frames", InListingOrder(many + unrelated), "frame_", many},
        // The trailing part: a name sharing its last letters, or the whole part.
        {"before a trailing part: an image sharing the last letters",
         InListingOrder(views + QStringList{"overview.png"}), "_view", views},
        {"before a trailing part: an image sharing the whole part", InListingOrder(views + QStringList{"top_view.png"}),
         "_view", views},
        // Unchanged: names without any number keep all of them.
        {"no name carries a number",
         {"frame_a.png", "frame_b.png", "frame_cover.png"},
         "frame_",
         {"frame_a.png", "frame_b.png", "frame_cover.png"}},
    };
    for (const SelectionCase& c : cases)
        ExpectScan(c);
}

TEST(FrameSelectionTest, NumberReading)
{
    // 99999999999 does not fit an int and reads as 0, which puts it before 5. The equal numbers
    // are listed as f_2, f_002, f_02 on purpose: the expected 002, 02, 2 can only come from
    // comparing the names, not from their place in the input.
    const SelectionCase cases[] = {
        {"a non-number among numbers is left out",
         {"frame_2.png", "frame_x.png", "frame_1.png"},
         "frame_",
         {"frame_1.png", "frame_2.png"}},
        {"signed numbers",
         {"frame_3.png", "frame_-1.png", "frame_+2.png"},
         "frame_",
         {"frame_-1.png", "frame_+2.png", "frame_3.png"}},
        {"out of range reads 0",
         {"frame_5.png", "frame_99999999999.png"},
         "frame_",
         {"frame_99999999999.png", "frame_5.png"}},
        {"by value, not by name",
         {"f_10.png", "f_2.png", "f_1.png", "f_03.png"},
         "f_",
         {"f_1.png", "f_2.png", "f_03.png", "f_10.png"}},
        {"equal numbers all stay, in listing order",
         {"f_2.png", "f_002.png", "f_1.png", "f_02.png"},
         "f_",
         {"f_1.png", "f_002.png", "f_02.png", "f_2.png"}},
        {"letter case of the shared part matters",
         {"Frame_9.png", "frame_2.png", "frame_1.png"},
         "frame_",
         {"frame_1.png", "frame_2.png"}},
    };
    for (const SelectionCase& c : cases)
        ExpectScan(c);
}

TEST(FrameSelectionTest, TwoLevelNumbers)
{
    // Everything behind the first underscore forms one number once further underscores are
    // removed: 1_2_0 reads as 1 and 20, so it follows 1_3. In the exchange case, 1_1 in third
    // place swaps with 2_5 in first, which carries 2_5 behind 02_5. In the trailing case 1_ starts
    // only 2 of 6 names, so _end is used, and all paths take TIF from the first listed name.
    const SelectionCase cases[] = {
        {"further underscores join the second level",
         {"s_1_2_0.png", "s_1_3.png", "s_0_9_9.png"},
         "s_",
         {"s_0_9_9.png", "s_1_3.png", "s_1_2_0.png"}},
        // A name without an underscore takes part with second number 0.
        {"mixed with single-level names",
         {"shot_2_1.png", "shot_1.png", "shot_1_3.png"},
         "shot_",
         {"shot_1.png", "shot_1_3.png", "shot_2_1.png"}},
        {"mixed, the single-level name sorting last",
         {"shot_1_1.png", "shot_3.png", "shot_2_0.png"},
         "shot_",
         {"shot_1_1.png", "shot_2_0.png", "shot_3.png"}},
        // The exchange sort is not stable: equal numbers 2_5 and 02_5 swap.
        {"equal number pairs keep the exchange order",
         {"s_2_5.png", "s_02_5.png", "s_1_1.png"},
         "s_",
         {"s_1_1.png", "s_02_5.png", "s_2_5.png"}},
        {"trailing shared part",
         {"4_3_end.TIF", "1_2_end.png", "5_0_end.png", "1_1_end.png", "3_0_end.png", "2_1_end.png"},
         "_end",
         {"1_1_end.TIF", "1_2_end.TIF", "2_1_end.TIF", "3_0_end.TIF", "4_3_end.TIF", "5_0_end.TIF"}},
    };
    for (const SelectionCase& c : cases)
        ExpectScan(c);
}

TEST(FrameSelectionTest, LeadingPartLongerThanAStem)
{
    // The leading part "ab.png" runs past the stem "ab" of the first name,
    // whose variable part is then empty and reads as 0.
    const frameseq::Selection s = frameseq::SelectFrames("/d", {"ab.png", "ab.pngx_1.png"}, "ab.png");
    EXPECT_EQ(s.commonName, "ab.png");
    // The second name leaves x_1, whose underscore makes the whole selection two-level. Paths are
    // then put together anew: ab.png, an empty variable part, a dot and the extension png give
    // ab.png.png.
    EXPECT_EQ(s.framePaths, (QStringList{"/d/ab.png.png", "/d/ab.pngx_1.png"}));
}

TEST(FrameSelectionTest, GetCommonFileNameFromRearStoresTheTrailingPart)
{
    p3dGetCAEData scanner;
    scanner.m_sCommonName = "kept";
    scanner.m_lstImageFiles = QStringList{"1_view.png", "2_view.png"};
    EXPECT_TRUE(scanner.GetCommonFileNameFromRear());
    EXPECT_EQ(scanner.m_sCommonName, "_view");

    // The trailing search stores its result even when it is empty, so the earlier _view must not
    // survive.
    scanner.m_lstImageFiles.clear();
    EXPECT_TRUE(scanner.GetCommonFileNameFromRear());
    EXPECT_EQ(scanner.m_sCommonName, "");
}

TEST(FrameSelectionTest, GetCommonFileNameKeepsTheNameWhenNothingIsShared)
{
    p3dGetCAEData scanner;
    scanner.m_sCommonName = "kept";
    // Neither name shares its beginning with the other. Unlike the trailing search,
    // GetCommonFileName then leaves the stored name alone and still returns true.
    scanner.m_lstImageFiles = QStringList{"a_1.png", "b_1.png"};
    EXPECT_TRUE(scanner.GetCommonFileName());
    EXPECT_EQ(scanner.m_sCommonName, "kept");
}

TEST(FrameSelectionTest, PathsAreAppended)
{
    p3dGetCAEData scanner;
    scanner.m_sImageFolder = "in";
    // GetCAEData adds to the paths already there. Whoever scans twice with one object has to clear
    // the list first, or the frames of both scans end up in it.
    scanner.m_lstFramePaths = QStringList{"earlier"};
    scanner.m_lstImageFiles = QStringList{"f_2.png", "f_1.png"};
    scanner.GetCommonFileName();
    scanner.GetCAEData();
    EXPECT_EQ(scanner.m_lstFramePaths, (QStringList{"earlier", "in/f_1.png", "in/f_2.png"}));
}

} // namespace
