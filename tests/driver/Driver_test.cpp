/*
 * The driver's functions are run here and checked by what they leave behind or return.
 * ParseCommandLineForAVI stores its settings in the globals AviCreator and g_bPellixImages and
 * writes to the run log, so its tests use a fixture that resets the globals before and after each
 * test and reads the log back. The choice of help text and the encoder settings are checked
 * through their return values, without the fixture. The settings test changes the process's
 * environment and clears its two variables at the end.
 */
#include "driver/Driver.h"
#include "driver/Usage.h"

#include "CommandLineArgs.h"

#include "support/TestLog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

namespace {

// A run log in a temporary folder; fresh driver globals.
class DriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_log.isValid());
        // A null locale asks for the current name without changing it. The name is copied into a
        // string because a later setlocale call may overwrite the text the pointer leads to.
        m_numericLocale = std::setlocale(LC_NUMERIC, nullptr);
        std::setlocale(LC_NUMERIC, "C");
        // A fresh object keeps settings stored by an earlier test from making this one pass.
        AviCreator = p3dAviCreator();
        g_bPellixImages = false;
    }

    void TearDown() override
    {
        std::setlocale(LC_NUMERIC, m_numericLocale.c_str());
        AviCreator = p3dAviCreator();
        g_bPellixImages = false;
    }

    std::vector<std::string> LoggedMessages() const { return m_log.Messages(); }

    TestLog m_log;
    std::string m_numericLocale;
};

// ---------------------------------------------------------------------------
// ParseCommandLineForAVI: logs, and stores what the command line gives.

TEST_F(DriverTest, ParseStoresTheSettingsInTheJobAndTheFlag)
{
    // The numbers and the flag differ from what the parser gives without options (16, 1, 800 by
    // 600, off), so a setting that is not passed on shows up.
    Argv argv(WithOptions({"-FR", "10", "-SF", "2.5", "-IMG_DIM", "640", "480", "-PELLIX_IMAGES", "1"}));
    ASSERT_TRUE(ParseCommandLineForAVI(argv.argc(), argv.argv()));
    EXPECT_EQ(AviCreator.m_sInputFolder.toStdString(), "/data/in");
    EXPECT_EQ(AviCreator.m_sOutputFile.toStdString(), "/data/out/anim.gif");
    EXPECT_EQ(AviCreator.m_nFrameRate, 10);
    EXPECT_FLOAT_EQ(AviCreator.m_fScaleFactor, 2.5f);
    EXPECT_EQ(AviCreator.m_nImageWidth, 640);
    EXPECT_EQ(AviCreator.m_nImageHeight, 480);
    // The flag is kept in two places, the global and the job, and parsing has to set both.
    EXPECT_TRUE(g_bPellixImages);
    EXPECT_TRUE(AviCreator.m_bPellixImages);
}

TEST_F(DriverTest, ParseLogsItsStartAndEnd)
{
    Argv argv(kBase);
    ASSERT_TRUE(ParseCommandLineForAVI(argv.argc(), argv.argv()));
    const auto messages = LoggedMessages();
    const std::vector<std::string> expected = {"PellixAnimationConsole::ParseCommandLineForAVI:Start",
                                               "PellixAnimationConsole::ParseCommandLineForAVI:End"};
    // The whole list is compared, so a plain job must log nothing between its start and its end.
    EXPECT_EQ(messages, expected);
}

// An option without its value or values: the parser fails and names the option.
TEST_F(DriverTest, ParseFailsOnADanglingOption)
{
    const struct {
        std::vector<std::string> options;
        const char* option;
    } cases[] = {
        {{"-FR"}, "-FR"},
        {{"-fr"}, "-fr"},
        {{"-FR", "10", "-FRAMES"}, "-FR"},
        {{"-SF"}, "-SF"},
        {{"-sf"}, "-sf"},
        {{"-PELLIX_IMAGES"}, "-PELLIX_IMAGES"},
        {{"-IMG_DIM"}, "-IMG_DIM"},
        {{"-IMG_DIM", "640"}, "-IMG_DIM"},
        {{"-img-dim", "640"}, "-img-dim"},
        // "-SF" reads "-FR" as its value; "-FR" then has none.
        {{"-SF", "-FR"}, "-FR"},
    };
    for (const auto& c : cases) {
        // The number of arguments is part of the name because -IMG_DIM occurs twice, once with no
        // value and once with one.
        const std::string name = c.options.front() + " ... (" + std::to_string(c.options.size()) + " arguments)";
        SCOPED_TRACE(name);
        // SetUp runs once for the whole test, not for each row, so the globals and the log are
        // reset here; the checks below expect the first message to be this row's own start line.
        AviCreator = p3dAviCreator();
        g_bPellixImages = false;
        m_log.Restart();

        Argv argv(WithOptions(c.options));
        EXPECT_FALSE(ParseCommandLineForAVI(argv.argc(), argv.argv()));

        const auto messages = LoggedMessages();
        // Calling front() on an empty vector is undefined, so the test has to stop here if nothing
        // was logged.
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.front(), "PellixAnimationConsole::ParseCommandLineForAVI:Start");
        bool named = false;
        for (const auto& message : messages) {
            EXPECT_NE(message, "PellixAnimationConsole::ParseCommandLineForAVI:End");
            // The start line carries the same prefix and is left out. A result of 0 from find
            // means that the message begins with the prefix; the rest of the wording is free as
            // long as it names the option.
            if (message != messages.front() && message.find("PellixAnimationConsole::ParseCommandLineForAVI") == 0
                && message.find(c.option) != std::string::npos)
                named = true;
        }
        EXPECT_TRUE(named) << "no log line names " << c.option;
    }
}

// A value outside its option's range: the parser fails with one log line naming the option, value and range.
TEST_F(DriverTest, ParseFailsOnAValueOutsideItsRange)
{
    // The valid -FR 16 comes first, so reading has to get past it. Just the height is out of
    // range, yet the message quotes both numbers, and no end line follows.
    Argv argv(WithOptions({"-FR", "16", "-IMG_DIM", "0", "-5"}));
    EXPECT_FALSE(ParseCommandLineForAVI(argv.argc(), argv.argv()));
    const std::vector<std::string> expected = {
        "PellixAnimationConsole::ParseCommandLineForAVI:Start",
        "PellixAnimationConsole::ParseCommandLineForAVI:-IMG_DIM 0 -5 is not two whole numbers from 0 to 16384 "
        "(width and height, as W H or WxH; 0 keeps the frames' own size)"};
    EXPECT_EQ(LoggedMessages(), expected);
}

TEST(HelpAskedFor, OnlyWhenTheFirstArgumentIsNoFolder)
{
    // An argument that merely contains /gif or /avi asks for help unless it names a folder:
    // /home/u/gifs/work gives the GIF help when there is no such folder and none when there is.
    // Letter case counts, so /GIF asks for nothing.
    const struct {
        const char* first;
        bool namesAFolder;
        console::HelpText help;
    } cases[] = {
        {"/gif", false, console::HelpText::Gif},
        {"/gif", true, console::HelpText::Gif}, // exactly "/gif" asks even where such a folder exists
        {"/avi", true, console::HelpText::Avi},
        {"/avi", false, console::HelpText::Avi},
        {"/home/u/gifs/work", true, console::HelpText::None},
        {"/tmp/avi_renders", true, console::HelpText::None},
        {"/home/u/gifs/work", false, console::HelpText::Gif},
        {"/tmp/avi_renders", false, console::HelpText::Avi},
        {"x/avi/gif", false, console::HelpText::Gif}, // both: the GIF help, as ever
        {"/tmp/work", false, console::HelpText::None},
        {"/GIF", false, console::HelpText::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + (c.namesAFolder ? " (a folder)" : ""));
        EXPECT_EQ(console::HelpAskedFor(c.first, c.namesAFolder), c.help);
    }
}

} // namespace

namespace {

// The job's surroundings are read once, from the environment and Qt.
TEST(EncoderSettings, ResolvedFromTheEnvironment)
{
    // Seconds become milliseconds, so 45 gives 45000, while 0 gives -1. An unset variable and an
    // unusable 1.5 both give 30000; limitValid is what tells them apart.
    const struct {
        const char* name;
        const char* pellixDir; // nullptr: unset
        const char* timeout;   // nullptr: unset
        // An unset variable gives nullopt and one set to nothing gives an empty string; the two
        // must not be merged.
        std::optional<QString> expectedDir;
        int limitMs;
        bool limitValid;
    } cases[] = {
        {"nothing set", nullptr, nullptr, std::nullopt, 30000, true},
        {"set, even when empty", "", "0", QString(""), -1, true},
        {"a folder and whole seconds", "/srv/app/", "45", QString("/srv/app/"), 45000, true},
        {"seconds that are not whole", "/srv", "1.5", QString("/srv"), 30000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row sets or removes both variables, so that neither the row before nor the
        // surrounding environment shows through.
        if (c.pellixDir)
            qputenv("PELLIX_DIR", c.pellixDir);
        else
            qunsetenv("PELLIX_DIR");
        if (c.timeout)
            qputenv("PELLIX_ENCODER_TIMEOUT", c.timeout);
        else
            qunsetenv("PELLIX_ENCODER_TIMEOUT");
        const encoder::Settings settings = ResolveEncoderSettings();
        EXPECT_EQ(settings.pellixDir, c.expectedDir);
        EXPECT_EQ(settings.limitMs, c.limitMs);
        EXPECT_EQ(settings.limitValid, c.limitValid);
        // Compared with Qt's own answer, since the folder depends on where the test program lies.
        EXPECT_EQ(settings.toolFolder.toStdString(), QCoreApplication::applicationDirPath().toStdString());
    }
    // The environment belongs to the whole process, so later tests would otherwise see the last
    // row's values.
    qunsetenv("PELLIX_DIR");
    qunsetenv("PELLIX_ENCODER_TIMEOUT");
}

} // namespace
