#include "scan/FrameSequence.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    const char16_t* name;
    bool accepted;
};

TEST(ImageNameTest, AcceptsTheSevenExtensionsInAnyLetterCase)
{
    const NameCase cases[] = {
        {u"frame_001.png", true},  {u"Shot_01.PNG", true},  {u"Shot_02.Jpeg", true},
        {u"a.jpg", true},          {u"a.JPG", true},         {u"a.tif", true},
        {u"a.TiFf", true},         {u"a.bmp", true},         {u"a.gif", true},
        {u"a.b.png", true},        {u".png", true},          {u"日本.png", true},
        {u"png", false},           {u"notes.txt", false},    {u"a.png.txt", false},
        {u"a.pngx", false},        {u"a.pn", false},         {u"a.", false},
        {u"a.jp g", false},        {u"a.png ", false},       {u"a", false},
        {u"", false},              {u"a.t\u0130f", false},   {u"a.\uff50ng", false},
        {u"a.webp", false},        {u"a.jpe", false},
    };
    for (const NameCase& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(frameseq::IsAcceptedImageName(name), c.accepted) << name.toStdString();
    }
}

struct StemCase {
    const char16_t* name;
    int length;
    const char16_t* stem;
};

TEST(ImageNameTest, StemIsTheNameWithoutItsLastDotAndExtension)
{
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

} // namespace
