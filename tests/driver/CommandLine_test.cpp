/*
 * Argument vectors go into the commandline parser here, and what comes back is compared with
 * tables of expected results. ParseArguments returns a variant: Options when the command line can
 * be used, BadValue for a value out of range, MissingValue when the arguments end before an option
 * has its values. Most tables list just the options; WithOptions puts them behind the three paths
 * of kBase, and Argv turns the list into argc and argv. The decimal tests switch the numeric
 * locale, which the whole process shares, and a guard object sets it back to C. The last tests
 * cover the path arguments and the message about names that are not UTF-8.
 */
#include "driver/CommandLine.h"
#include "util/NumberText.h"

#include "CommandLineArgs.h"
#include "support/BuiltLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

namespace {

using commandline::BadValue;
using commandline::MissingValue;
using commandline::Options;
using commandline::PathArgument;

// Takes the arguments without the program name, which Argv adds. A failed parse is recorded with
// EXPECT, since ASSERT cannot be used in a function that returns a value; the default Options then
// lets the caller's comparisons run on instead of having std::get throw.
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
    // From here on the initial values are what the parser must give when no option sets the field,
    // so a case states just what its own arguments change.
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
    // Returns the new case so that its expected value can be set in the same statement. The
    // reference holds until the next add, because push_back may move the vector's elements; this
    // is why cases with several fields sit in blocks of their own.
    auto add = [&](const char* name, std::vector<std::string> args) -> ParseCase& {
        cases.push_back(ParseCase{name, std::move(args)});
        return cases.back();
    };
    add("defaults", kBase);
    // Two paths are enough for a successful parse; the output is then empty instead of an error.
    add("no output file", {"/data/work", "/data/in"}).output = "";
    // An option is recognised by its name inside the argument, not by the whole argument, so
    // -FRAMES sets the frame rate to 10.
    add("-FRAMES contains -FR", WithOptions({"-FRAMES", "10"})).frameRate = 10;
    // Upper and lower case spellings are both known, a mixed one is not: neither -Fr nor its 10 is
    // used, and the rate stays 16.
    add("-Fr is no option", WithOptions({"-Fr", "10"}));
    add("-fr", WithOptions({"-fr", "10"})).frameRate = 10;
    add("-FR with blank and sign", WithOptions({"-FR", " +8"})).frameRate = 8;
    add("-FR at its lowest", WithOptions({"-FR", "1"})).frameRate = 1;
    add("-FR at its highest", WithOptions({"-FR", "1000"})).frameRate = 1000;
    add("-SF small", WithOptions({"-SF", "0.001"})).scale = 0.001f;
    add("-SF with a comma", WithOptions({"-SF", "2,5"})).scale = 2.5f;
    {
        // A pair in one argument fills both fields, so the option takes one argument here and two
        // when the numbers stand apart.
        auto& c = add("-IMG_DIM 640x480 as one argument", WithOptions({"-IMG_DIM", "640x480"}));
        c.width = 640;
        c.height = 480;
    }
    {
        // The option after the pair shows that just one argument was taken: if -FR were read as a
        // second value, the rate would stay 16 instead of becoming 9.
        auto& c = add("-img-dim 641X481 then another option", WithOptions({"-img-dim", "641X481", "-FR", "9"}));
        c.width = 641;
        c.height = 481;
        c.frameRate = 9;
    }
    {
        // 0 is the lowest value allowed and is stored as it is, not replaced by the default 800 by
        // 600.
        auto& c = add("-IMG_DIM 0 0 keeps the frames' size", WithOptions({"-IMG_DIM", "0", "0"}));
        c.width = 0;
        c.height = 0;
    }
    {
        auto& c = add("-IMG_DIM at its largest", WithOptions({"-IMG_DIM", "16384", "16384"}));
        c.width = 16384;
        c.height = 16384;
    }
    // Repeated options are no error: 20 replaces 10.
    add("-FR last occurrence wins", WithOptions({"-FR", "10", "-FR", "20"})).frameRate = 20;
    add("-SF 2.5", WithOptions({"-SF", "2.5"})).scale = 2.5f;
    add("-sf 0.5", WithOptions({"-sf", "0.5"})).scale = 0.5f;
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
    add("-PELLIX_IMAGES 0", WithOptions({"-PELLIX_IMAGES", "0"})).pellixImages = false;
    add("-PELLIX_IMAGES 2", WithOptions({"-PELLIX_IMAGES", "2"})).pellixImages = true;
    // 4294967296 is 2^32, whose low 32 bits are all 0, so the flag ends up off. A frame rate that
    // large is refused instead, as the range test below shows.
    add("-PELLIX_IMAGES above 2^32 is 0", WithOptions({"-PELLIX_IMAGES", "4294967296"})).pellixImages = false;
    add("-PELLIX_IMAGES last wins", WithOptions({"-PELLIX_IMAGES", "1", "-PELLIX_IMAGES", "0"})).pellixImages = false;
    // The output path contains -fr, -sf and -FR. Options are looked for after the three paths, so
    // none of these may set anything; just the real -FR 10 counts.
    add("output named like options", {"/data/work", "/data/in", "/data/out/my-fr-sf-FR.gif", "-FR", "10"}).output =
        "/data/out/my-fr-sf-FR.gif";
    // The case just added is still the last one, so its second expected field can be set through
    // back().
    cases.back().frameRate = 10;
    {
        // The argument contains the names of two options, and both read the same next argument:
        // the rate and the scale become 5.
        auto& c = add("one argument, two options", WithOptions({"-FR-SF", "5"}));
        c.frameRate = 5;
        c.scale = 5.0f;
    }
    add("unknown arguments ignored", WithOptions({"-Q", "7", "anything"}));

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Options o = Parsed(c.args);
        // The list has no program name, so index 1 is the image folder, the second path after the
        // working folder.
        EXPECT_EQ(o.inputFolder.toStdString(), c.args[1]);
        EXPECT_EQ(o.outputFile.toStdString(), c.output);
        EXPECT_EQ(o.frameRate, c.frameRate);
        EXPECT_FLOAT_EQ(o.scaleFactor, c.scale);
        EXPECT_EQ(o.imageWidth, c.width);
        EXPECT_EQ(o.imageHeight, c.height);
        EXPECT_EQ(o.pellixImages, c.pellixImages);
    }
}

// A refused value comes back with the option's name as the parser matched it, not as typed:
// -FRAMES 0 is reported as -FR 0, while -fr keeps its lower case.
TEST(ParseArguments, AValueOutsideItsRangeIsNamedWithTheRange)
{
    // These texts are compared word for word with the parser's own, so a change of wording or of a
    // limit has to be made in both places.
    const char* const kRate = "a whole number from 1 to 1000 (frames per second)";
    const char* const kFactor = "a number above 0 (the time factor)";
    const char* const kSize =
        "two whole numbers from 0 to 16384 (width and height, as W H or WxH; 0 keeps the frames' own size)";
    // 4294967306 is 2^32 + 10 and would pass as 10 if it were cut to 32 bits, so the range has to
    // be checked on the full number. For -IMG_DIM the value is both arguments joined by a blank,
    // as in "640x 480", where 640x is no pair by itself; 99999x1 has the form of a pair and is
    // reported alone.
    const struct {
        std::vector<std::string> options;
        const char* option;
        const char* value;
        const char* range;
    } cases[] = {
        {{"-FR", "0"}, "-FR", "0", kRate},
        {{"-FR", "-5"}, "-FR", "-5", kRate},
        {{"-fr", "abc"}, "-fr", "abc", kRate},
        {{"-FR", "12.5"}, "-FR", "12.5", kRate},
        {{"-FR", "1001"}, "-FR", "1001", kRate},
        {{"-FR", "4294967306"}, "-FR", "4294967306", kRate},
        {{"-FR", "99999999999999999999"}, "-FR", "99999999999999999999", kRate},
        {{"-FR", "0x10"}, "-FR", "0x10", kRate},
        {{"-FR", ""}, "-FR", "", kRate},
        {{"-FRAMES", "0"}, "-FR", "0", kRate},
        // "-SF" is the frame rate's value before it is an option of its own.
        {{"-FR", "-SF", "3"}, "-FR", "-SF", kRate},
        {{"-SF", "0"}, "-SF", "0", kFactor},
        {{"-SF", "-1"}, "-SF", "-1", kFactor},
        {{"-sf", "abc"}, "-sf", "abc", kFactor},
        {{"-SF", "2.5x"}, "-SF", "2.5x", kFactor},
        {{"-SF", "1e-50"}, "-SF", "1e-50", kFactor}, // 0 in single precision
        {{"-SF", "1e39"}, "-SF", "1e39", kFactor},   // beyond single precision
        {{"-SF", "inf"}, "-SF", "inf", kFactor},
        {{"-SF", "nan"}, "-SF", "nan", kFactor},
        {{"-IMG_DIM", "0", "-5"}, "-IMG_DIM", "0 -5", kSize},
        {{"-IMG_DIM", "-640", "x"}, "-IMG_DIM", "-640 x", kSize},
        {{"-img-dim", "16385", "600"}, "-img-dim", "16385 600", kSize},
        {{"-IMG_DIM", "4294967296", "4294967295"}, "-IMG_DIM", "4294967296 4294967295", kSize},
        {{"-IMG_DIM", "640x", "480"}, "-IMG_DIM", "640x 480", kSize},
        {{"-IMG_DIM", "99999x1"}, "-IMG_DIM", "99999x1", kSize},
        // The first problem in the order of the arguments ends the reading.
        {{"-SF", "0", "-FR", "0"}, "-SF", "0", kFactor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.value);
        Argv argv(WithOptions(c.options));
        const auto parsed = commandline::ParseArguments(argv.argc(), argv.argv());
        // ASSERT ends the test on another outcome, since std::get below would throw on it.
        ASSERT_TRUE(std::holds_alternative<BadValue>(parsed));
        const BadValue& bad = std::get<BadValue>(parsed);
        EXPECT_EQ(bad.option, c.option);
        EXPECT_EQ(bad.value, c.value);
        EXPECT_EQ(bad.range, c.range);
    }
    // The text is option, value, "is not" and range in a row, so each range has to be worded to
    // read on after "is not".
    EXPECT_EQ(commandline::BadValueText({"-FR", "0", kRate}),
              "-FR 0 is not a whole number from 1 to 1000 (frames per second)");
}

// The form decides how many arguments -IMG_DIM needs: 640x480 stands alone, while 640 needs a
// second number. Signs, blanks and trailing text break the form.
TEST(IsSizePair, TakesDigitsAnXAndDigits)
{
    for (const char* pair : {"640x480", "1X1", "0x0", "16384x16384"})
        EXPECT_TRUE(commandline::IsSizePair(pair)) << pair;
    for (const char* other : {"640", "x480", "640x", "640 x 480", "-640x480", "640x480px", "640*480", ""})
        EXPECT_FALSE(commandline::IsSizePair(other)) << other;
}

TEST(ParseArguments, KeepsNonAsciiArgumentsAsUtf8)
{
    // The bytes c3 a9 are U+00E9 in UTF-8. A hex escape runs on over every hex digit that follows,
    // so a letter from a to f must not come directly after one in these literals.
    const Options o = Parsed({"/data/work", "/data/\xc3\xa9t\xc3\xa9", "/data/out/r\xc3\xa9sum\xc3\xa9.gif"});
    EXPECT_EQ(o.inputFolder, QString("/data/\u00e9t\u00e9"));
    EXPECT_EQ(o.outputFile, QString("/data/out/r\u00e9sum\u00e9.gif"));
}

// An argument an option takes, as its name or as a value, is used; every
// other run of neighbours is named once.
TEST(ParseArguments, NamesTheRunsOfArgumentsNoOptionTook)
{
    // Unused neighbours are joined with a blank into one text, and a used argument between them
    // starts a new one: in a -FR 5 b c, the option and its value split the rest into "a" and "b
    // c". With 640x480 the option is already satisfied, so a following 480 is left over.
    const struct {
        std::vector<std::string> options;
        std::vector<std::string> unused;
    } cases[] = {
        {{}, {}},
        {{"-fps", "10"}, {"-fps 10"}},
        {{"a", "-FR", "5", "b", "c"}, {"a", "b c"}},
        {{"-IMG_DIM", "640", "480", "x"}, {"x"}},
        {{"-IMG_DIM", "640x480", "480"}, {"480"}},
        // A value that holds an option's name is taken as both.
        {{"-PELLIX_IMAGES", "-FR", "5"}, {}},
        {{"-FRAMES", "10", "-Fr", "10"}, {"-Fr 10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        EXPECT_EQ(Parsed(WithOptions(c.options)).unused, c.unused);
    }
}

// The type comes from the output's extension, with .GIF and .gif treated alike. An option given
// twice is told once, with its last spelling and value: -FR 10 -fr 12 yields just the text for -fr
// 12.
TEST(IgnoredOptionTexts, NameEachOptionTheOutputTypeDoesNotReadOnce)
{
    // The example in the text follows from its own formula: 25 frames per second times 1/2.5 is
    // 10.
    const std::string gifRate = " (it plays at 25 frames per second times 1/-SF: use -SF to set its speed, -SF 2.5 "
                                "for 10 frames per second)";
    const std::string ownSize =
        " (it keeps the frames' own size: -IMG_DIM sizes an MP4 only, so scale the frames to change it)";
    const struct {
        const char* output;
        std::vector<std::string> options;
        std::vector<std::string> texts;
    } cases[] = {
        {"/o/a.GIF", {"-FR", "10", "-fr", "12"}, {"-fr 12 has no effect on a GIF" + gifRate}},
        // One argument can name two options; only the one the type ignores is told.
        {"/o/a.gif", {"-FR-SF", "2"}, {"-FR-SF 2 has no effect on a GIF" + gifRate}},
        {"/o/a",
         {"-IMG_DIM", "64", "48"},
         {"-IMG_DIM 64 48 has no effect on an output without an extension" + ownSize}},
        {"/o/a.apng", {"-img-dim", "64x48", "-SF", "2"}, {"-img-dim 64x48 has no effect on an APNG" + ownSize}},
        {"/o/a.webp", {"-FR", "10", "-SF", "2"}, {}},
        {"/o/a.mp4", {"-PELLIX_IMAGES", "0", "-IMG_DIM", "64", "48"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        // The output differs from case to case, so the three paths are written out here instead of
        // using WithOptions, whose output is fixed.
        std::vector<std::string> args = {"/w", "/i", c.output};
        args.insert(args.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(commandline::IgnoredOptionTexts(Parsed(args)), c.texts);
    }
}

// The last value is also the last argument, with just the closing null after it. A bounds check
// that is off by one would report these complete options as lacking a value.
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

// The count is how many values the option takes, not how many are absent: -IMG_DIM 640 reports 2
// although one was given. The name is the matched one, so -FRAMES is reported as -FR.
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

// ---------------------------------------------------------------------------
// -SF means the same number in every locale.

struct DecimalCase {
    const char* text;
    // What was read before the reading stopped, compared even when the text is no number: 2.5x
    // gives 2.5, abc gives 0, and 1,000.5 gives 1 because the second point ends the number.
    double value;
    // True when the whole text was used. A blank in front is allowed, as in " 3", but one behind
    // is not, as in "3 ".
    bool isNumber;
};

const DecimalCase kDecimals[] = {
    {"2.5", 2.5, true},  {"2,5", 2.5, true},      {"0,5", 0.5, true}, {"0.5", 0.5, true},   {"-1,25", -1.25, true},
    {"1e1", 10.0, true}, {"1,5e1", 15.0, true},   {" 3", 3.0, true},  {"2.5x", 2.5, false}, {"2,5x", 2.5, false},
    {"3 ", 3.0, false},  {"1,000.5", 1.0, false}, // a comma is the point, never a thousands separator
    {"abc", 0.0, false}, {"", 0.0, false},
};

// Runs the table in whatever numeric locale the caller has set, through ReadDecimal and through
// -SF, so that both locale tests demand identical results.
void ExpectTheSameNumbersInThisLocale()
{
    for (const DecimalCase& c : kDecimals) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const numbertext::Decimal number = numbertext::ReadDecimal(c.text);
        EXPECT_DOUBLE_EQ(number.value, c.value);
        EXPECT_EQ(number.isNumber, c.isNumber);
        // Only a number above 0 is a time factor the job takes.
        Argv argv(WithOptions({"-SF", c.text}));
        // Both conditions below matter: -1,25 is a number but not above 0, and 2.5x has a value
        // above 0 but is no number; each must end as a BadValue.
        const auto parsed = commandline::ParseArguments(argv.argc(), argv.argv());
        if (c.isNumber && c.value > 0)
            EXPECT_FLOAT_EQ(std::get<Options>(parsed).scaleFactor, static_cast<float>(c.value));
        else
            EXPECT_TRUE(std::holds_alternative<BadValue>(parsed));
    }
}

// Puts the process's numeric locale back to C whatever the test did.
struct NumbersInCAfterwards {
    // A destructor also runs when a failed ASSERT returns early from the test, so the tests that
    // follow do not inherit a German decimal comma.
    ~NumbersInCAfterwards() { std::setlocale(LC_NUMERIC, "C"); }
};

TEST(ReadDecimal, ReadsPointAndCommaInTheCLocale)
{
    const NumbersInCAfterwards restore;
    // Set here instead of taken for granted, since code run earlier in the same process may have
    // changed it.
    ASSERT_TRUE(std::setlocale(LC_NUMERIC, "C"));
    ExpectTheSameNumbersInThisLocale();
}

TEST(ReadDecimal, ReadsPointAndCommaInAGermanLocale)
{
    const BuiltLocale& german = BuiltLocale::German();
    // Without the built locale there is nothing to test, so the test is reported as skipped, with
    // the reason, and not as failed.
    if (!german.isValid())
        GTEST_SKIP() << german.error().toStdString();
    // Created before the locale changes, so that the assertions that follow are covered as well.
    const NumbersInCAfterwards restore;
    ASSERT_TRUE(german.UseForNumbers());
    // The locale is in force: the C library's own reading stops at the point.
    ASSERT_EQ(std::strtod("2.5", nullptr), 2.0);
    ExpectTheSameNumbersInThisLocale();
}

// ---------------------------------------------------------------------------
// Command-line paths the tool cannot name exactly.

TEST(PathArguments, AreTheFirstThreeArgumentsGiven)
{
    // An entry is made for each path given, with no empty ones for the rest: one argument gives
    // one entry.
    Argv onlyWork({"/w"});
    const std::vector<PathArgument> one = commandline::PathArguments(onlyWork.argc(), onlyWork.argv());
    ASSERT_EQ(one.size(), 1u);
    EXPECT_STREQ(one[0].role, "working folder");
    EXPECT_EQ(one[0].bytes, "/w");

    // Five arguments still give three entries, because -SF and its value come after the paths.
    Argv job(WithOptions({"-SF", "2,5"}));
    const std::vector<PathArgument> three = commandline::PathArguments(job.argc(), job.argv());
    ASSERT_EQ(three.size(), 3u);
    EXPECT_STREQ(three[1].role, "image folder");
    EXPECT_EQ(three[1].bytes, "/data/in");
    EXPECT_STREQ(three[2].role, "output");
    EXPECT_EQ(three[2].bytes, "/data/out/anim.gif");
}

TEST(UnreadablePathsText, NamesEveryPathThatIsNotUtf8)
{
    // One bad path gives a sentence in the singular, several give the plural with commas and a
    // final "and"; accepted paths are left out. Bytes that are not UTF-8 appear as \x and two hex
    // digits, and a quote or backslash in a name gets a backslash in front. The replacement
    // character's own bytes are valid UTF-8, so finding that character in decoded text is no proof
    // of a bad name. The bytes c0 af spell "/" in two bytes where one is enough, which UTF-8
    // forbids.
    const struct {
        const char* name;
        std::vector<PathArgument> paths;
        QString text; // empty: accepted
    } cases[] = {
        {"ASCII", {{"working folder", "/w"}, {"image folder", "/in"}, {"output", "o.gif"}}, ""},
        {"UTF-8 letters", {{"working folder", "/w\xc3\xa9"}, {"output", "F\xc3\xaate.gif"}}, ""},
        {"the replacement character's own bytes", {{"output", "o\xef\xbf\xbd.gif"}}, ""},
        {"a Latin-1 output",
         {{"working folder", "/w"}, {"image folder", "/in"}, {"output", "o_F\xeate.gif"}},
         "the output \"o_F\\xeate.gif\" is not valid UTF-8, so the tool cannot name it exactly; use a UTF-8 name "
         "(convmv -f latin1 -t utf8 --notest NAME renames an existing file or folder)"},
        {"an overlong sequence",
         {{"image folder", "/in\xc0\xaf"}},
         "the image folder \"/in\\xc0\\xaf\" is not valid UTF-8, so the tool cannot name it exactly; use a UTF-8 "
         "name (convmv -f latin1 -t utf8 --notest NAME renames an existing file or folder)"},
        {"two of three",
         {{"working folder", "/w\xe9rk"}, {"image folder", "/in"}, {"output", "a\\\"\xff"}},
         "the working folder \"/w\\xe9rk\" and the output \"a\\\\\\\"\\xff\" are not valid UTF-8, so the tool "
         "cannot name them exactly; use UTF-8 names (convmv -f latin1 -t utf8 --notest NAME renames an existing "
         "file or folder)"},
        {"all three",
         {{"working folder", "/w\xe9"}, {"image folder", "/\xe9"}, {"output", "\xe9.gif"}},
         "the working folder \"/w\\xe9\", the image folder \"/\\xe9\" and the output \"\\xe9.gif\" are not valid "
         "UTF-8, so the tool cannot name them exactly; use UTF-8 names (convmv -f latin1 -t utf8 --notest NAME "
         "renames an existing file or folder)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(commandline::UnreadablePathsText(c.paths), c.text);
    }
}

} // namespace
