/*
 * Checks how numbered frame file names are built and split, and how a list of them becomes one
 * input pattern with a %Nd field. The pattern tests put a folder, a mode and a frame list in a
 * PatternCase, which PatternFor hands to InputFormatOf. For staged mode the list comes from
 * StagedFramePath itself, so those patterns also depend on its numbering; product lists are
 * written by hand with just a first and a last entry. Paths are compared as text, and no test here
 * creates a file.
 */
#include "movie/FrameNames.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Expected paths below spell this folder out, so a change here must be made in those literals too.
const QString kWork = "/data/work";

// ---------------------------------------------------------------------------
// Staged copies: 1-based number padded to the digits of the frame count.

TEST(StagedFramePath, NumberIsPaddedToTheDigitsOfTheCount)
{
    // The width follows the count, not the number: frame 1 is "1" of 9 but "01" of 10 and "0001"
    // of 1000.
    const struct {
        int number, count;
        const char* path;
    } cases[] = {
        {1, 1, "/data/work/_console_pltImgTemp_1.png"},       {1, 9, "/data/work/_console_pltImgTemp_1.png"},
        {9, 9, "/data/work/_console_pltImgTemp_9.png"},       {1, 10, "/data/work/_console_pltImgTemp_01.png"},
        {10, 10, "/data/work/_console_pltImgTemp_10.png"},    {4, 12, "/data/work/_console_pltImgTemp_04.png"},
        {1, 100, "/data/work/_console_pltImgTemp_001.png"},   {100, 100, "/data/work/_console_pltImgTemp_100.png"},
        {1, 120, "/data/work/_console_pltImgTemp_001.png"},   {120, 120, "/data/work/_console_pltImgTemp_120.png"},
        {1, 1000, "/data/work/_console_pltImgTemp_0001.png"}, {1000, 1000, "/data/work/_console_pltImgTemp_1000.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(framenames::StagedFramePath(kWork, c.number, c.count, "png").toStdString(), c.path)
            << c.number << " of " << c.count;
    }
}

TEST(PatternExtension, FirstFramesOwnWithCaseKeptButTifBecomesTiff)
{
    // The extension is what follows the last dot of the file name: "f.tar.gif" gives "gif", while
    // the dot in "/in.d/f" belongs to the folder and gives nothing. "Tiff" is already the long
    // form, so it keeps its capital.
    const struct {
        const char* frame;
        const char* extension;
    } cases[] = {
        {"/in/f.TIF", "tiff"},
        {"/in/f.Tif", "tiff"},
        {"/in/f.tif", "tiff"},
        {"/in/f.tiff", "tiff"},
        {"/in/f.Tiff", "Tiff"},
        {"/in/f.JPG", "JPG"},
        {"/in/f.jpeg", "jpeg"},
        {"/in/f.PNG", "PNG"},
        {"/in/f.bmp", "bmp"},
        {"/in/f.tar.gif", "gif"},
        {"/in.d/f", ""},
        {"f.png", "png"},
        // Only ASCII letters fold: a dotted capital I is not an i.
        {"/in/f.T\u0130F", "T\u0130F"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(framenames::PatternExtension(QString::fromUtf8(c.frame)), QString::fromUtf8(c.extension)) << c.frame;
}

TEST(StagedFramePath, EveryCopyCarriesTheExtensionItIsGiven)
{
    EXPECT_EQ(framenames::StagedFramePath(kWork, 3, 12, "jpg").toStdString(), "/data/work/_console_pltImgTemp_03.jpg");
    EXPECT_EQ(framenames::StagedFramePath(kWork, 3, 12, "tiff").toStdString(),
              "/data/work/_console_pltImgTemp_03.tiff");
}

TEST(StagedFramePath, WorkingFolderIsUsedAsGiven)
{
    // The copy's real name: no doubling of "%", no "./" in front.
    EXPECT_EQ(framenames::StagedFramePath("/data/100%", 1, 1, "png").toStdString(),
              "/data/100%/_console_pltImgTemp_1.png");
    // The folder stays bare here; "./" is added when the pattern is built, as the encoder cases
    // further down show.
    EXPECT_EQ(framenames::StagedFramePath("-work", 1, 1, "png").toStdString(), "-work/_console_pltImgTemp_1.png");
    EXPECT_EQ(framenames::StagedFramePath("/data/w\u00f6rk", 2, 10, "png"),
              QString("/data/w\u00f6rk/_console_pltImgTemp_02.png"));
}

// ---------------------------------------------------------------------------
// Input pattern: extension from the first frame, digit width from the staged
// numbering or, for product-made frames, from the last frame's name.

struct PatternCase {
    const char* name;
    // Folder the pattern is placed in, even when the frames lie in another one.
    QString work;
    // True also switches the prefix from _console_pltImgTemp_ to _pltImgTemp_.
    bool product;
    // Order matters: the first entry supplies the extension and, in product mode, the last one the
    // width.
    QStringList frames;
    // Expected result; PatternFor does not read it.
    QString pattern;
};

// The pattern as the job derives it from the frame list in use.
QString PatternFor(const PatternCase& c) { return framenames::InputFormatOf(c.frames, c.work, c.product).pattern; }

// Makes the complete list, because the staged width follows from how many entries there are: 12
// entries run from _01 to _12 and call for %2d.
QStringList Staged(const QString& folder, int count, const QString& extension)
{
    QStringList frames;
    for (int number = 1; number <= count; ++number)
        frames << framenames::StagedFramePath(folder, number, count, extension);
    return frames;
}

void ExpectPatterns(const std::vector<PatternCase>& cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(PatternFor(c).toStdString(), c.pattern.toStdString()) << c.name;
}

// The product row has two entries, yet its width is 4: "_pltImgTemp_0250" is 16 characters, less
// 12 for the prefix. A width taken from the list size would be 1.
TEST(InputPattern, WorkedExamples)
{
    ExpectPatterns({
        {"120 staged png", kWork, false, Staged(kWork, 120, "png"), "/data/work/_console_pltImgTemp_%3d.png"},
        {"9 staged jpg", kWork, false, Staged(kWork, 9, "jpg"), "/data/work/_console_pltImgTemp_%1d.jpg"},
        {"12 staged tiff", kWork, false, Staged(kWork, 12, "tiff"), "/data/work/_console_pltImgTemp_%2d.tiff"},
        {"250 product png",
         kWork,
         true,
         {"/data/work/_pltImgTemp_0001.png", "/data/work/_pltImgTemp_0250.png"},
         "/data/work/_pltImgTemp_%4d.png"},
    });
}

TEST(InputPattern, StagedWidthIsTheDigitsOfTheFrameCount)
{
    const struct {
        int count;
        const char* pattern;
    } cases[] = {
        {1, "/data/work/_console_pltImgTemp_%1d.png"},   {9, "/data/work/_console_pltImgTemp_%1d.png"},
        {10, "/data/work/_console_pltImgTemp_%2d.png"},  {99, "/data/work/_console_pltImgTemp_%2d.png"},
        {100, "/data/work/_console_pltImgTemp_%3d.png"}, {1000, "/data/work/_console_pltImgTemp_%4d.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PatternFor({"", kWork, false, Staged(kWork, c.count, "png"), ""}).toStdString(), c.pattern)
            << c.count;
}

// A backslash counts as an ordinary character, not as a folder separator. In the last row the name
// up to the dot is 15 characters, so the width is 15 - 12 = 3; splitting at the backslash would
// leave "12" and give 2 - 12 = -10.
TEST(InputPattern, BackslashInTheWorkingFolderLeavesTheWidthAlone)
{
    ExpectPatterns({
        {"staged", "/data/w\\k", false, Staged("/data/w\\k", 12, "png"), "/data/w\\k/_console_pltImgTemp_%2d.png"},
        {"product",
         "/data/w\\k",
         true,
         {"/data/w\\k/_pltImgTemp_001.png", "/data/w\\k/_pltImgTemp_012.png"},
         "/data/w\\k/_pltImgTemp_%3d.png"},
        {"backslash in the product frame's own name",
         kWork,
         true,
         {"/in/_pltImgTemp_1.png", "/in/_pltImgTemp_\\12.png"},
         "/data/work/_pltImgTemp_%3d.png"},
    });
}

// The product width is the length of the last file name up to that dot, less the 12 characters of
// the prefix. For "_pltImgTemp_012.final.png" this is 15 - 12 = 3; a cut at the last dot would
// give 21 - 12 = 9. Dots in the folder, as in "run.v2", have no effect.
TEST(InputPattern, ProductModeCutsTheLastNameAtItsFirstDot)
{
    // The difference goes into the pattern as it is: a bare prefix gives 12 - 12 = 0 and %0d, and
    // the 9 characters of "abcdefghi" give -3 and %-3d. Clamping the width would fail these rows.
    ExpectPatterns({
        {"first.final.png",
         kWork,
         true,
         {"/data/work/_pltImgTemp_001.png", "/data/work/_pltImgTemp_012.final.png"},
         "/data/work/_pltImgTemp_%3d.png"},
        {"extension from the first entry only",
         kWork,
         true,
         {"/data/work/_pltImgTemp_001.png", "/data/work/_pltImgTemp_012.final.jpg"},
         "/data/work/_pltImgTemp_%3d.png"},
        {"dotted folder of the last entry",
         kWork,
         true,
         {"/data/run.v2/_pltImgTemp_01.png", "/data/run.v2/_pltImgTemp_12.png"},
         "/data/work/_pltImgTemp_%2d.png"},
        {"width zero",
         kWork,
         true,
         {"/data/work/_pltImgTemp_1.png", "/data/work/_pltImgTemp_.png"},
         "/data/work/_pltImgTemp_%0d.png"},
        {"negative width",
         kWork,
         true,
         {"/data/work/_pltImgTemp_1.png", "/data/work/abcdefghi.png"},
         "/data/work/_pltImgTemp_%-3d.png"},
        {"frames elsewhere, pattern in the working folder",
         kWork,
         true,
         {"/data/in/_pltImgTemp_0001.png", "/data/in/_pltImgTemp_0250.png"},
         "/data/work/_pltImgTemp_%4d.png"},
    });
}

// The rule holds in both modes and whatever the case of the three letters.
TEST(InputPattern, TifBecomesTiffOtherCasesKept)
{
    ExpectPatterns({
        {"staged TIF", kWork, false, Staged(kWork, 9, "TIF"), "/data/work/_console_pltImgTemp_%1d.tiff"},
        {"product TIF",
         kWork,
         true,
         {"/data/work/_pltImgTemp_01.TIF", "/data/work/_pltImgTemp_12.TIF"},
         "/data/work/_pltImgTemp_%2d.tiff"},
        {"product Tif",
         kWork,
         true,
         {"/data/work/_pltImgTemp_01.Tif", "/data/work/_pltImgTemp_12.Tif"},
         "/data/work/_pltImgTemp_%2d.tiff"},
        {"product tif",
         kWork,
         true,
         {"/data/work/_pltImgTemp_01.tif", "/data/work/_pltImgTemp_12.tif"},
         "/data/work/_pltImgTemp_%2d.tiff"},
        {"PNG kept", kWork, false, Staged(kWork, 9, "PNG"), "/data/work/_console_pltImgTemp_%1d.PNG"},
        {"Tiff kept", kWork, false, Staged(kWork, 9, "Tiff"), "/data/work/_console_pltImgTemp_%1d.Tiff"},
    });
}

// A % in the folder is doubled because the pattern is expanded printf-style, where a single one
// would start a field. A leading dash, or a colon in the first segment, gets "./" in front, so the
// text no longer starts like an option or a scheme. Both changes can apply at once, as "-w%" to
// "./-w%%" shows.
TEST(InputPattern, WorkingFolderIsMadeSafeForTheEncoder)
{
    ExpectPatterns({
        {"percent, staged", "/data/100%", false, Staged("/data/100%", 9, "png"),
         "/data/100%%/_console_pltImgTemp_%1d.png"},
        {"percent, product",
         "/data/a%b%",
         true,
         {"/data/a%b%/_pltImgTemp_01.png", "/data/a%b%/_pltImgTemp_12.png"},
         "/data/a%%b%%/_pltImgTemp_%2d.png"},
        {"leading dash", "-work", false, Staged("-work", 9, "png"), "./-work/_console_pltImgTemp_%1d.png"},
        {"leading dash and percent", "-w%", false, Staged("-w%", 9, "png"), "./-w%%/_console_pltImgTemp_%1d.png"},
        {"colon in first segment",
         "a:b",
         true,
         {"a:b/_pltImgTemp_1.png", "a:b/_pltImgTemp_9.png"},
         "./a:b/_pltImgTemp_%1d.png"},
        {"plain relative", "work", false, Staged("work", 9, "png"), "work/_console_pltImgTemp_%1d.png"},
        {"dash inside", "/data/-work", false, Staged("/data/-work", 9, "png"),
         "/data/-work/_console_pltImgTemp_%1d.png"},
        {"non-ASCII", "/data/w\u00f6rk", false, Staged("/data/w\u00f6rk", 9, "png"),
         "/data/w\u00f6rk/_console_pltImgTemp_%1d.png"},
    });
}

// The width is a minimum: 12345 at width 4 keeps its five digits, and 7 at width 0 gets no
// padding.
TEST(NumberedName, NumberIsZeroPaddedToTheWidth)
{
    EXPECT_EQ(framenames::NumberedName("_pltImgTemp_", 4, 4, "png").toStdString(), "_pltImgTemp_0004.png");
    EXPECT_EQ(framenames::NumberedName("_pltImgTemp_", 12345, 4, "png").toStdString(), "_pltImgTemp_12345.png");
    EXPECT_EQ(framenames::NumberedName("_pltImgTemp_", 7, 0, "PNG").toStdString(), "_pltImgTemp_7.PNG");
}

// The prefix must match in full at the very start, or there is no result. The number may be empty,
// and "12.tar.gz" yields "tar.gz", where PatternExtension would keep just the last part.
TEST(FrameNamesSplit, PrefixNumberAndExtensionComeApartAtTheFirstDotAfterThePrefix)
{
    const struct {
        const char* name;
        // False means an empty optional; the two strings after it are then not compared.
        bool split;
        const char* number;
        const char* extension;
    } cases[] = {
        {"_pltImgTemp_007.png", true, "007", "png"}, {"_pltImgTemp_12.tar.gz", true, "12", "tar.gz"},
        {"_pltImgTemp_12", true, "12", ""},          {"_pltImgTemp_.png", true, "", "png"},
        {"_pltImg.Temp_1.png", false, "", ""},       {"x_pltImgTemp_1.png", false, "", ""},
    };
    for (const auto& c : cases) {
        // A named QString, because a temporary would be gone by the time the parts are read.
        const QString name(c.name); // the parts are views into it
        const auto parts = framenames::SplitNumberedName(name, u"_pltImgTemp_");
        ASSERT_EQ(parts.has_value(), c.split) << c.name;
        if (parts) {
            EXPECT_EQ(parts->number.toString(), c.number) << c.name;
            EXPECT_EQ(parts->extension.toString(), c.extension) << c.name;
        }
    }
}

} // namespace
