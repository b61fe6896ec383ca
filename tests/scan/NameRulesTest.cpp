/*
 * Pins down how frameseq judges and orders image file names: which names count as images, which
 * raw byte names are images that cannot be read back, which stems are digits only, where a stem
 * ends, and which of two names comes first. The tests run tables of literals through the rule in a
 * loop and share no state, so a new case is just a new row. The tables write names as UTF-16
 * literals, except the unreadable one, which needs raw bytes.
 */
#include "scan/FrameSequence.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    const char16_t* name;
    bool expected; // what the rule says of the name
};

// N is deduced from the array, so a table can grow without a count to update. A failing row does
// not stop the loop, and the printed name tells which row it was.
template <size_t N> void ExpectRule(bool (*rule)(const QString&), const NameCase (&cases)[N])
{
    for (const NameCase& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(rule(name), c.expected) << name.toStdString();
    }
}

TEST(ImageNameTest, AcceptsTheSevenExtensionsInAnyLetterCase)
{
    const NameCase cases[] = {
        {u"frame_001.png", true},
        {u"Shot_01.PNG", true},
        {u"Shot_02.Jpeg", true},
        {u"a.jpg", true},
        {u"a.JPG", true},
        {u"a.tif", true},
        {u"a.TiFf", true},
        {u"a.bmp", true},
        {u"a.gif", true},
        {u"a.b.png", true},
        {u".png", true},
        {u"日本.png", true},
        {u"png", false},
        {u"notes.txt", false},
        {u"a.png.txt", false},
        {u"a.pngx", false},
        {u"a.pn", false},
        {u"a.", false},
        {u"a.jp g", false},
        {u"a.png ", false},
        {u"a", false},
        {u"", false},
        {u"a.t\u0130f", false},
        {u"a.\uff50ng", false},
        {u"a.webp", false},
        {u"a.jpe", false},
    };
    ExpectRule(frameseq::IsAcceptedImageName, cases);
}

TEST(ImageNameTest, UnreadableImageNamesAreImagesWhoseBytesDoNotComeBack)
{
    // Bytes that are not valid UTF-8 would already be lost in a QString, so the names stay raw
    // here. EF BF BD is the proper encoding of U+FFFD itself, so that name does come back and is
    // not unreadable. A bad byte alone is not enough: without an image extension, or with a
    // leading dot, the answer is false.
    const struct {
        const char* raw;
        bool unreadable;
    } cases[] = {
        {"f\xe9te_1.png", true},
        {"F\xcaTE_2.JPG", true},
        {"\xff.gif", true},
        {"a\xc0\xaf.png", true},
        {"f\xc3\xa9te_1.png", false},
        {"frame_1.png", false},
        {"\xef\xbf\xbd.png", false},
        {"f\xe9te.txt", false},
        {".f\xe9te.png", false},
        {"f\xe9te", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frameseq::IsUnreadableImageName(c.raw), c.unreadable) << QByteArray(c.raw).toHex().toStdString();
}

TEST(ImageNameTest, DigitsOnlyStem)
{
    // The twenty-digit stem is above the signed 64-bit maximum, so the rule cannot rest on
    // converting the stem to such a number. U+0664 and U+FF11 are digits to Unicode but must not
    // count here, and an empty stem is not a number either.
    const NameCase cases[] = {
        {u"1.png", true},       {u"007.JPG", true},     {u"12345678901234567890.gif", true},
        {u".png", false},       {u"1a.png", false},     {u"a1.png", false},
        {u"+1.png", false},     {u"-1.png", false},     {u" 1.png", false},
        {u"1 .png", false},     {u"1.5.png", false},    {u"1_2.png", false},
        {u"\u0664.png", false}, {u"\uff11.png", false}, {u"", false},
    };
    ExpectRule(frameseq::IsDigitsOnlyStem, cases);
}

struct StemCase {
    const char16_t* name;
    // Counted in UTF-16 units, as QString counts.
    int length;
    const char16_t* stem;
};

TEST(ImageNameTest, StemIsTheNameWithoutItsLastDotAndExtension)
{
    // The length is the name's length less the extension and its dot: 13 - 3 - 1 = 9 for
    // "frame_001.png". For "abc.é" it is 5 - 2 - 1 = 2, which is why the stem loses its "c".
    const StemCase cases[] = {
        {u"frame_001.png", 9, u"frame_001"},
        {u"a.b.jpeg", 3, u"a.b"},
        {u"x.PNG", 1, u"x"},
        {u".png", 0, u""},
        {u"日本_1.gif", 4, u"日本_1"},
        {u"\U0001F600_1.png", 4, u"\U0001F600_1"}, // a surrogate pair counts as two positions
        {u"a.", 1, u"a"},
        // An extension is measured in UTF-8 bytes: two of them for "é".
        {u"abc.é", 2, u"ab"},
    };
    for (const StemCase& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(frameseq::StemLength(name), c.length) << name.toStdString();
        EXPECT_EQ(frameseq::Stem(name), QString::fromUtf16(c.stem)) << name.toStdString();
    }
}

struct OrderCase {
    const char16_t* first;
    const char16_t* second;
};

TEST(ImageNameTest, NaturalOrder)
{
    // In each row the first name must sort before the second. "f_01_a" precedes "f_001_b" because
    // 01 and 001 are equal in value and "a" against "b" then decides; with nothing else differing,
    // "frame_01" precedes "frame_1" since "0" is below "1".
    const OrderCase cases[] = {
        {u"frame_2.png", u"frame_10.png"},
        {u"Screenshot (2).png", u"Screenshot (10).png"},
        {u"Screenshot 2026-12-16 at 9.59.59.png", u"Screenshot 2026-12-16 at 10.00.01.png"},
        {u"Screenshot_from_2026-12-16_10-09-59.png", u"Screenshot_from_2026-12-16_10-10-00.png"},
        // Letter case is folded as the listing folds it.
        {u"Frame_2.png", u"frame_10.png"},
        {u"frame_2.png", u"FRAME_10.png"},
        {u"\u00c4_2.png", u"\u00e4_10.png"},
        // Equal in value: the listing's order, then the plain one.
        {u"frame_01.png", u"frame_1.png"},
        {u"f_01_a.png", u"f_001_b.png"}, // a later difference comes before the zeros
        {u"A_1.png", u"a_1.png"},
        // Digits against other characters compare as characters.
        {u"a.png", u"a1.png"},
        {u"a1.png", u"a_1.png"},
        {u"a1.png", u"a1b.png"},
        // Runs longer than any integer.
        {u"f_9999999999999999999.png", u"f_10000000000000000000.png"},
        {u"f_0000000000000000000000000009.png", u"f_10.png"},
        // Only ASCII digits are numbers.
        {u"f_\u0661\u0660.png", u"f_\u0662.png"},
    };
    for (const OrderCase& c : cases) {
        const QString first = QString::fromUtf16(c.first);
        const QString second = QString::fromUtf16(c.second);
        EXPECT_TRUE(frameseq::NaturalLess(first, second)) << first.toStdString() << " before " << second.toStdString();
        // The swapped call catches an order that says yes both ways, which std::sort must not be
        // given.
        EXPECT_FALSE(frameseq::NaturalLess(second, first)) << first.toStdString() << " before " << second.toStdString();
    }
    // A strict order never puts a name before itself.
    EXPECT_FALSE(frameseq::NaturalLess("frame_1.png", "frame_1.png"));
}

} // namespace
