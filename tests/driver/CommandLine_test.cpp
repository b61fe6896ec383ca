#include "driver/CommandLine.h"

#include "CommandLineArgs.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <variant>
#include <vector>

namespace {

using commandline::MissingValue;
using commandline::Options;

// Numbers are read in the C locale here (a decimal comma would read 2.5 as 2).
class CLocale : public ::testing::Environment {
public:
    void SetUp() override { std::setlocale(LC_NUMERIC, "C"); }
};
const auto* const kCLocale = ::testing::AddGlobalTestEnvironment(new CLocale);

Options Parsed(const std::vector<std::string>& args)
{
    Argv argv(args);
    const auto parsed = commandline::ParseArguments(argv.argc(), argv.argv());
    EXPECT_TRUE(std::holds_alternative<Options>(parsed));
    return std::holds_alternative<Options>(parsed) ? std::get<Options>(parsed) : Options{};
}

// ---------------------------------------------------------------------------
// The job's settings from the arguments.

struct ParseCase {
    const char* name;
    std::vector<std::string> args; // after the program name
    int frameRate = 16;
    float scale = 1.0f;
    int width = 800;
    int height = 600;
    bool pellixImages = false;
    const char* output = "/data/out/anim.gif";
};

TEST(ParseArguments, ReadsTheJobsSettingsFromTheArguments)
{
    std::vector<ParseCase> cases;
    auto add = [&](const char* name, std::vector<std::string> args) -> ParseCase& {
        cases.push_back(ParseCase{name, std::move(args)});
        return cases.back();
    };
    add("defaults", kBase);
    add("no output file", {"/data/work", "/data/in"}).output = "";
    add("-FRAMES contains -FR", WithOptions({"-FRAMES", "10"})).frameRate = 10;
    add("-Fr is no option", WithOptions({"-Fr", "10"}));
    add("-fr", WithOptions({"-fr", "10"})).frameRate = 10;
    add("-FR 12.5 reads 12", WithOptions({"-FR", "12.5"})).frameRate = 12;
    add("-FR with blank and sign", WithOptions({"-FR", " +8"})).frameRate = 8;
    add("-FR negative", WithOptions({"-FR", "-3"})).frameRate = -3;
    add("-FR 0", WithOptions({"-FR", "0"})).frameRate = 0;
    add("-FR abc reads 0", WithOptions({"-FR", "abc"})).frameRate = 0;
    add("-FR last occurrence wins", WithOptions({"-FR", "10", "-FR", "20"})).frameRate = 20;
    add("-FR above 2^32 keeps the low bits", WithOptions({"-FR", "4294967306"})).frameRate = 10;
    add("-FR 2^31 wraps", WithOptions({"-FR", "2147483648"})).frameRate = -2147483647 - 1;
    add("-FR beyond the long range saturates", WithOptions({"-FR", "99999999999999999999"})).frameRate = -1;
    add("-FR reads base 10 only", WithOptions({"-FR", "0x10"})).frameRate = 0;
    add("-SF 2.5", WithOptions({"-SF", "2.5"})).scale = 2.5f;
    add("-sf 0.5", WithOptions({"-sf", "0.5"})).scale = 0.5f;
    add("-SF abc reads 0", WithOptions({"-SF", "abc"})).scale = 0.0f;
    {
        auto& c = add("-IMG_DIM 640 480", WithOptions({"-IMG_DIM", "640", "480"}));
        c.width = 640;
        c.height = 480;
    }
    {
        auto& c = add("-img-dim 641 481", WithOptions({"-img-dim", "641", "481"}));
        c.width = 641;
        c.height = 481;
    }
    {
        auto& c = add("-IMG_DIM negatives and text", WithOptions({"-IMG_DIM", "-640", "x"}));
        c.width = -640;
        c.height = 0;
    }
    {
        auto& c = add("-IMG_DIM above 2^32", WithOptions({"-IMG_DIM", "4294967296", "4294967295"}));
        c.width = 0;
        c.height = -1;
    }
    add("-PELLIX_IMAGES 0", WithOptions({"-PELLIX_IMAGES", "0"})).pellixImages = false;
    add("-PELLIX_IMAGES 2", WithOptions({"-PELLIX_IMAGES", "2"})).pellixImages = true;
    add("-PELLIX_IMAGES above 2^32 is 0", WithOptions({"-PELLIX_IMAGES", "4294967296"})).pellixImages = false;
    add("-PELLIX_IMAGES last wins", WithOptions({"-PELLIX_IMAGES", "1", "-PELLIX_IMAGES", "0"})).pellixImages = false;
    add("output named like options", {"/data/work", "/data/in", "/data/out/my-fr-sf-FR.gif", "-FR", "10"}).output =
        "/data/out/my-fr-sf-FR.gif";
    cases.back().frameRate = 10;
    {
        // Values are tested for option names too: "-SF" is the frame rate's value and an option.
        auto& c = add("value is an option too", WithOptions({"-FR", "-SF", "3"}));
        c.frameRate = 0;
        c.scale = 3.0f;
    }
    {
        auto& c = add("one argument, two options", WithOptions({"-FR-SF", "5"}));
        c.frameRate = 5;
        c.scale = 5.0f;
    }
    add("unknown arguments ignored", WithOptions({"-Q", "7", "anything"}));

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Options o = Parsed(c.args);
        EXPECT_EQ(o.inputFolder.toStdString(), c.args[1]);
        EXPECT_EQ(o.outputFile.toStdString(), c.output);
        EXPECT_EQ(o.frameRate, c.frameRate);
        EXPECT_FLOAT_EQ(o.scaleFactor, c.scale);
        EXPECT_EQ(o.imageWidth, c.width);
        EXPECT_EQ(o.imageHeight, c.height);
        EXPECT_EQ(o.pellixImages, c.pellixImages);
    }
}

TEST(ParseArguments, KeepsNonAsciiArgumentsAsUtf8)
{
    const Options o = Parsed({"/data/work", "/data/\xc3\xa9t\xc3\xa9", "/data/out/r\xc3\xa9sum\xc3\xa9.gif"});
    EXPECT_EQ(o.inputFolder, QString("/data/\u00e9t\u00e9"));
    EXPECT_EQ(o.outputFile, QString("/data/out/r\u00e9sum\u00e9.gif"));
}

TEST(ParseArguments, ValuesThatFitExactlyAreNotDangling)
{
    const std::vector<std::vector<std::string>> cases = {
        {"-FR", "10"}, {"-IMG_DIM", "640", "480"}, {"-PELLIX_IMAGES", "1"}, {"-SF", "2", "-FR", "3"}};
    for (const auto& options : cases) {
        SCOPED_TRACE(options.front());
        Argv argv(WithOptions(options));
        EXPECT_TRUE(std::holds_alternative<Options>(commandline::ParseArguments(argv.argc(), argv.argv())));
    }
}

TEST(ParseArguments, AnOptionWithoutItsValuesIsNamedAsSpelled)
{
    const struct {
        std::vector<std::string> options;
        const char* option;
        int values;
    } cases[] = {
        {{"-FR"}, "-FR", 1},
        {{"-fr"}, "-fr", 1},
        {{"-FR", "10", "-FRAMES"}, "-FR", 1},
        {{"-sf"}, "-sf", 1},
        {{"-PELLIX_IMAGES"}, "-PELLIX_IMAGES", 1},
        {{"-IMG_DIM", "640"}, "-IMG_DIM", 2},
        {{"-img-dim"}, "-img-dim", 2},
        // "-SF" reads "-FR" as its value; "-FR" then has none.
        {{"-SF", "-FR"}, "-FR", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        Argv argv(WithOptions(c.options));
        const auto parsed = commandline::ParseArguments(argv.argc(), argv.argv());
        ASSERT_TRUE(std::holds_alternative<MissingValue>(parsed));
        EXPECT_EQ(std::get<MissingValue>(parsed).option, c.option);
        EXPECT_EQ(std::get<MissingValue>(parsed).values, c.values);
    }
}

} // namespace
