#include "movie/FrameNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const QString kWork = "/data/work";

// ---------------------------------------------------------------------------
// Staged copies: 1-based number padded to the digits of the frame count.

TEST(StagedFramePath, NumberIsPaddedToTheDigitsOfTheCount)
{
    const struct {
        int number, count;
        const char* path;
    } cases[] = {
        {1, 1, "/data/work/_console_pltImgTemp_1.png"},
        {1, 9, "/data/work/_console_pltImgTemp_1.png"},
        {9, 9, "/data/work/_console_pltImgTemp_9.png"},
        {1, 10, "/data/work/_console_pltImgTemp_01.png"},
        {10, 10, "/data/work/_console_pltImgTemp_10.png"},
        {4, 12, "/data/work/_console_pltImgTemp_04.png"},
        {1, 100, "/data/work/_console_pltImgTemp_001.png"},
        {100, 100, "/data/work/_console_pltImgTemp_100.png"},
        {1, 120, "/data/work/_console_pltImgTemp_001.png"},
        {120, 120, "/data/work/_console_pltImgTemp_120.png"},
        {1, 1000, "/data/work/_console_pltImgTemp_0001.png"},
        {1000, 1000, "/data/work/_console_pltImgTemp_1000.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(framenames::StagedFramePath(kWork, c.number, c.count, "/data/in/frame_x.png").toStdString(), c.path)
            << c.number << " of " << c.count;
    }
}

TEST(StagedFramePath, ExtensionKeepsItsCaseButTifBecomesTiff)
{
    const struct {
        const char* source;
        const char* path;
    } cases[] = {
        {"/in/f.TIF", "/data/work/_console_pltImgTemp_1.tiff"},
        {"/in/f.Tif", "/data/work/_console_pltImgTemp_1.tiff"},
        {"/in/f.tif", "/data/work/_console_pltImgTemp_1.tiff"},
        {"/in/f.tiff", "/data/work/_console_pltImgTemp_1.tiff"},
        {"/in/f.Tiff", "/data/work/_console_pltImgTemp_1.Tiff"},
        {"/in/f.JPG", "/data/work/_console_pltImgTemp_1.JPG"},
        {"/in/f.jpeg", "/data/work/_console_pltImgTemp_1.jpeg"},
        {"/in/f.PNG", "/data/work/_console_pltImgTemp_1.PNG"},
        {"/in/f.bmp", "/data/work/_console_pltImgTemp_1.bmp"},
        {"/in/f.tar.gif", "/data/work/_console_pltImgTemp_1.gif"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(framenames::StagedFramePath(kWork, 1, 1, c.source).toStdString(), c.path) << c.source;
}

TEST(StagedFramePath, WorkingFolderIsUsedAsGiven)
{
    // The copy's real name: no doubling of "%", no "./" in front.
    EXPECT_EQ(framenames::StagedFramePath("/data/100%", 1, 1, "f.png").toStdString(),
              "/data/100%/_console_pltImgTemp_1.png");
    EXPECT_EQ(framenames::StagedFramePath("-work", 1, 1, "f.png").toStdString(), "-work/_console_pltImgTemp_1.png");
    EXPECT_EQ(framenames::StagedFramePath("/data/w\u00f6rk", 2, 10, "f.png"),
              QString("/data/w\u00f6rk/_console_pltImgTemp_02.png"));
}

// ---------------------------------------------------------------------------
// Input pattern: extension from the first frame, digit width from the last.

struct PatternCase {
    const char* name;
    QString work;
    bool product;
    QString first;
    QString last;
    QString pattern;
};

void ExpectPatterns(const std::vector<PatternCase>& cases)
{
    for (const auto& c : cases) {
        EXPECT_EQ(framenames::InputPattern(c.work, c.product, c.first, c.last).toStdString(), c.pattern.toStdString())
            << c.name;
    }
}

TEST(InputPattern, WorkedExamples)
{
    ExpectPatterns({
        {"120 staged png", kWork, false, "/data/work/_console_pltImgTemp_001.png",
         "/data/work/_console_pltImgTemp_120.png", "/data/work/_console_pltImgTemp_%3d.png"},
        {"9 staged jpg", kWork, false, "/data/work/_console_pltImgTemp_1.jpg", "/data/work/_console_pltImgTemp_9.jpg",
         "/data/work/_console_pltImgTemp_%1d.jpg"},
        {"12 staged tiff", kWork, false, "/data/work/_console_pltImgTemp_01.tiff",
         "/data/work/_console_pltImgTemp_12.tiff", "/data/work/_console_pltImgTemp_%2d.tiff"},
        {"250 product png", kWork, true, "/data/work/_pltImgTemp_0001.png", "/data/work/_pltImgTemp_0250.png",
         "/data/work/_pltImgTemp_%4d.png"},
    });
}

TEST(InputPattern, WidthFollowsTheDigitsOfTheLastStagedNumber)
{
    const struct {
        int count;
        const char* pattern;
    } cases[] = {
        {1, "/data/work/_console_pltImgTemp_%1d.png"},    {9, "/data/work/_console_pltImgTemp_%1d.png"},
        {10, "/data/work/_console_pltImgTemp_%2d.png"},   {99, "/data/work/_console_pltImgTemp_%2d.png"},
        {100, "/data/work/_console_pltImgTemp_%3d.png"},  {1000, "/data/work/_console_pltImgTemp_%4d.png"},
    };
    for (const auto& c : cases) {
        const QString first = framenames::StagedFramePath(kWork, 1, c.count, "/in/a.png");
        const QString last = framenames::StagedFramePath(kWork, c.count, c.count, "/in/a.png");
        EXPECT_EQ(framenames::InputPattern(kWork, false, first, last).toStdString(), c.pattern) << c.count;
    }
}

TEST(InputPattern, ProductModeCutsTheLastNameAtItsFirstDot)
{
    ExpectPatterns({
        {"first.final.png", kWork, true, "/data/work/_pltImgTemp_001.png", "/data/work/_pltImgTemp_012.final.png",
         "/data/work/_pltImgTemp_%3d.png"},
        {"extension from the first entry only", kWork, true, "/data/work/_pltImgTemp_001.png",
         "/data/work/_pltImgTemp_012.final.jpg", "/data/work/_pltImgTemp_%3d.png"},
        {"dotted folder of the last entry", kWork, false, "/data/run.v2/_console_pltImgTemp_01.png",
         "/data/run.v2/_console_pltImgTemp_12.png", "/data/work/_console_pltImgTemp_%2d.png"},
        {"width zero", kWork, true, "/data/work/_pltImgTemp_1.png", "/data/work/_pltImgTemp_.png",
         "/data/work/_pltImgTemp_%0d.png"},
        {"negative width", kWork, true, "/data/work/_pltImgTemp_1.png", "/data/work/abcdefghi.png",
         "/data/work/_pltImgTemp_%-3d.png"},
        {"frames elsewhere, pattern in the working folder", kWork, true, "/data/in/_pltImgTemp_0001.png",
         "/data/in/_pltImgTemp_0250.png", "/data/work/_pltImgTemp_%4d.png"},
    });
}

TEST(InputPattern, TifBecomesTiffOtherCasesKept)
{
    ExpectPatterns({
        {"staged TIF", kWork, false, "/w/_console_pltImgTemp_1.TIF", "/w/_console_pltImgTemp_9.TIF",
         "/data/work/_console_pltImgTemp_%1d.tiff"},
        {"product TIF", kWork, true, "/data/work/_pltImgTemp_01.TIF", "/data/work/_pltImgTemp_12.TIF",
         "/data/work/_pltImgTemp_%2d.tiff"},
        {"product Tif", kWork, true, "/data/work/_pltImgTemp_01.Tif", "/data/work/_pltImgTemp_12.Tif",
         "/data/work/_pltImgTemp_%2d.tiff"},
        {"product tif", kWork, true, "/data/work/_pltImgTemp_01.tif", "/data/work/_pltImgTemp_12.tif",
         "/data/work/_pltImgTemp_%2d.tiff"},
        {"PNG kept", kWork, false, "/data/work/_console_pltImgTemp_1.PNG", "/data/work/_console_pltImgTemp_9.PNG",
         "/data/work/_console_pltImgTemp_%1d.PNG"},
        {"Tiff kept", kWork, false, "/data/work/_console_pltImgTemp_1.Tiff", "/data/work/_console_pltImgTemp_9.Tiff",
         "/data/work/_console_pltImgTemp_%1d.Tiff"},
    });
}

TEST(InputPattern, WorkingFolderIsMadeSafeForTheEncoder)
{
    const QString staged1 = "_console_pltImgTemp_1.png";
    const QString staged9 = "_console_pltImgTemp_9.png";
    ExpectPatterns({
        {"percent, staged", "/data/100%", false, "/data/100%/" + staged1, "/data/100%/" + staged9,
         "/data/100%%/_console_pltImgTemp_%1d.png"},
        {"percent, product", "/data/a%b%", true, "/data/a%b%/_pltImgTemp_01.png", "/data/a%b%/_pltImgTemp_12.png",
         "/data/a%%b%%/_pltImgTemp_%2d.png"},
        {"leading dash", "-work", false, "-work/" + staged1, "-work/" + staged9, "./-work/_console_pltImgTemp_%1d.png"},
        {"leading dash and percent", "-w%", false, "-w%/" + staged1, "-w%/" + staged9,
         "./-w%%/_console_pltImgTemp_%1d.png"},
        {"colon in first segment", "a:b", true, "a:b/_pltImgTemp_1.png", "a:b/_pltImgTemp_9.png",
         "./a:b/_pltImgTemp_%1d.png"},
        {"plain relative", "work", false, "work/" + staged1, "work/" + staged9, "work/_console_pltImgTemp_%1d.png"},
        {"dash inside", "/data/-work", false, "/data/-work/" + staged1, "/data/-work/" + staged9,
         "/data/-work/_console_pltImgTemp_%1d.png"},
        {"non-ASCII", "/data/w\u00f6rk", false, "/data/w\u00f6rk/" + staged1, "/data/w\u00f6rk/" + staged9,
         "/data/w\u00f6rk/_console_pltImgTemp_%1d.png"},
    });
}

} // namespace
