#include "driver/Driver.h"

#include "util/plUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> ReadLines(const QString& path)
{
    std::ifstream in(path.toStdString());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The message part of a log line, after "[h:m:s, d-m-yyyy] ".
std::string MessageOf(const std::string& line)
{
    const auto end = line.find("] ");
    return end == std::string::npos ? line : line.substr(end + 2);
}

// An argument vector as main receives it: program name first, null at the end.
class Argv {
public:
    explicit Argv(const std::vector<std::string>& args)
        : m_storage(args)
    {
        m_storage.insert(m_storage.begin(), "PellixAnimationConsole");
        for (auto& arg : m_storage)
            m_pointers.push_back(arg.data());
        m_pointers.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(m_storage.size()); }
    char** argv() { return m_pointers.data(); }

private:
    std::vector<std::string> m_storage;
    std::vector<char*> m_pointers;
};

// A temporary working folder holding the run log; fresh driver globals.
class DriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        m_log = m_temp.path() + "/PellixMovieConsole_Log.txt";
        m_numericLocale = std::setlocale(LC_NUMERIC, nullptr);
        std::setlocale(LC_NUMERIC, "C");
        AviCreator = p3dAviCreator();
        g_bPellixImages = false;
        CloseLog();
        plUtils::InitLog(m_log.toStdString(), true);
    }

    void TearDown() override
    {
        CloseLog();
        std::setlocale(LC_NUMERIC, m_numericLocale.c_str());
        AviCreator = p3dAviCreator();
        g_bPellixImages = false;
    }

    static void CloseLog()
    {
        plUtils::m_Logfile.close();
        plUtils::m_Logfile.clear();
    }

    // The messages logged so far; closes the stream so they are on disk.
    std::vector<std::string> LoggedMessages()
    {
        CloseLog();
        std::vector<std::string> messages;
        for (const auto& line : ReadLines(m_log))
            messages.push_back(MessageOf(line));
        return messages;
    }

    QTemporaryDir m_temp;
    QString m_log;
    std::string m_numericLocale;
};

// ---------------------------------------------------------------------------
// ParseCommandLineForAVI: the job's settings from the arguments.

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

const std::vector<std::string> kBase = {"/data/work", "/data/in", "/data/out/anim.gif"};

std::vector<std::string> WithOptions(std::vector<std::string> options)
{
    std::vector<std::string> args = kBase;
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

TEST_F(DriverTest, ParseFillsTheJobFromTheArguments)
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
        AviCreator = p3dAviCreator();
        g_bPellixImages = false;
        Argv argv(c.args);
        ASSERT_TRUE(ParseCommandLineForAVI(argv.argc(), argv.argv()));
        EXPECT_EQ(AviCreator.m_sInputFolder.toStdString(), c.args[1]);
        EXPECT_EQ(AviCreator.m_sOutputFile.toStdString(), c.output);
        EXPECT_EQ(AviCreator.m_nFrameRate, c.frameRate);
        EXPECT_FLOAT_EQ(AviCreator.m_fScaleFactor, c.scale);
        EXPECT_EQ(AviCreator.m_nImageWidth, c.width);
        EXPECT_EQ(AviCreator.m_nImageHeight, c.height);
        EXPECT_EQ(g_bPellixImages, c.pellixImages);
    }
}

TEST_F(DriverTest, ParseKeepsNonAsciiArgumentsAsUtf8)
{
    Argv argv({"/data/work", "/data/\xc3\xa9t\xc3\xa9", "/data/out/r\xc3\xa9sum\xc3\xa9.gif"});
    ASSERT_TRUE(ParseCommandLineForAVI(argv.argc(), argv.argv()));
    EXPECT_EQ(AviCreator.m_sInputFolder, QString("/data/\u00e9t\u00e9"));
    EXPECT_EQ(AviCreator.m_sOutputFile, QString("/data/out/r\u00e9sum\u00e9.gif"));
}

TEST_F(DriverTest, ParseLogsItsStartAndEnd)
{
    Argv argv(kBase);
    ASSERT_TRUE(ParseCommandLineForAVI(argv.argc(), argv.argv()));
    const auto messages = LoggedMessages();
    const std::vector<std::string> expected = {"PellixAnimationConsole::ParseCommandLineForAVI:Start",
                                               "PellixAnimationConsole::ParseCommandLineForAVI:End"};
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
        const std::string name = c.options.front() + " ... (" + std::to_string(c.options.size()) + " arguments)";
        SCOPED_TRACE(name);
        AviCreator = p3dAviCreator();
        g_bPellixImages = false;
        ASSERT_TRUE(QFile::remove(m_log) || !QFileInfo::exists(m_log));
        plUtils::InitLog(m_log.toStdString(), true);

        Argv argv(WithOptions(c.options));
        EXPECT_FALSE(ParseCommandLineForAVI(argv.argc(), argv.argv()));

        const auto messages = LoggedMessages();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.front(), "PellixAnimationConsole::ParseCommandLineForAVI:Start");
        bool named = false;
        for (const auto& message : messages) {
            EXPECT_NE(message, "PellixAnimationConsole::ParseCommandLineForAVI:End");
            if (message != messages.front() && message.find("PellixAnimationConsole::ParseCommandLineForAVI") == 0
                && message.find(c.option) != std::string::npos)
                named = true;
        }
        EXPECT_TRUE(named) << "no log line names " << c.option;
    }
}

TEST_F(DriverTest, ValuesThatFitExactlyAreNotDangling)
{
    const std::vector<std::vector<std::string>> cases = {
        {"-FR", "10"}, {"-IMG_DIM", "640", "480"}, {"-PELLIX_IMAGES", "1"}, {"-SF", "2", "-FR", "3"}};
    for (const auto& options : cases) {
        SCOPED_TRACE(options.front());
        Argv argv(WithOptions(options));
        EXPECT_TRUE(ParseCommandLineForAVI(argv.argc(), argv.argv()));
    }
}

// ---------------------------------------------------------------------------
// CleanTrails: leftovers with the marker go, unless an image extension protects them.

TEST_F(DriverTest, CleanTrailsRemovesOnlyUnprotectedMarkedFiles)
{
    const QString root = m_temp.path();
    const struct {
        const char* name;
        bool kept;
    } files[] = {
        {"_console_pltImgTemp_1.jpeg", false},
        {"_console_pltImgTemp_1.JPG", true},
        {"_console_pltImgTemp_2.png", true},
        {"_console_pltImgTemp_3.gif", true},
        {"_console_pltImgTemp_4.bmp", true},
        {"_console_pltImgTemp_5.tif", true},
        {"_console_pltImgTemp_6.TIF", true},
        {"_CONSOLE_PLTIMGTEMP_7.tiff", false},
        {"_console_pltimgtemp_8.Tiff", false},
        {"_pltImgTemp_0001.tiff", false},
        {"pltimg.avi", false},
        {"x_pltImgTemp_9.txt", false},
        {"_pltImgTemp_no_dot", true},
        {"_pltImgTemp_x..png", true},
        {"x..png", true},
        {"_pltImgTemp_3.", false},
        {"frame.jpeg", true},
        {"_tlp_palette_.png", true},
        {"StdErrorFile_Movie.txt", true},
        {"StdOutputFile_Movie.txt", true},
        {"target.dat", true},
        {".pltImgTemp_hidden.jpeg", true},
    };
    for (const auto& f : files) {
        QFile file(root + "/" + f.name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << f.name;
        file.write("x");
    }
    // A subfolder with the marker, holding a leftover of its own: neither is touched.
    ASSERT_TRUE(QDir(root).mkdir("_pltImgTemp_dir.jpeg"));
    {
        QFile inner(root + "/_pltImgTemp_dir.jpeg/_pltImgTemp_1.jpeg");
        ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
    }
    // Symbolic links are never removed, whatever they point at.
    ASSERT_TRUE(QFile::link(root + "/target.dat", root + "/_pltImgTemp_link.jpeg"));
    ASSERT_TRUE(QFile::link(root + "/gone", root + "/_pltImgTemp_dangling.jpeg"));

    EXPECT_TRUE(CleanTrails(root));

    for (const auto& f : files)
        EXPECT_EQ(QFileInfo::exists(root + "/" + f.name), f.kept) << f.name;
    EXPECT_TRUE(QFileInfo(root + "/_pltImgTemp_dir.jpeg").isDir());
    EXPECT_TRUE(QFileInfo::exists(root + "/_pltImgTemp_dir.jpeg/_pltImgTemp_1.jpeg"));
    EXPECT_TRUE(QFileInfo(root + "/_pltImgTemp_link.jpeg").isSymLink());
    EXPECT_TRUE(QFileInfo(root + "/_pltImgTemp_dangling.jpeg").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(m_log));

    const std::vector<std::string> expected = {"PellixAnimationConsole::CleanTrails:Start",
                                               "PellixAnimationConsole::CleanTrails:End"};
    EXPECT_EQ(LoggedMessages(), expected);
}

TEST_F(DriverTest, CleanTrailsOfAMissingOrEmptyFolderOnlyLogs)
{
    const QString empty = m_temp.path() + "/empty";
    ASSERT_TRUE(QDir().mkdir(empty));
    for (const QString& folder : {m_temp.path() + "/missing", empty}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_TRUE(CleanTrails(folder));
    }
    EXPECT_FALSE(QFileInfo::exists(m_temp.path() + "/missing"));
    const std::vector<std::string> oneSweep = {"PellixAnimationConsole::CleanTrails:Start",
                                               "PellixAnimationConsole::CleanTrails:End"};
    std::vector<std::string> expected;
    for (int i = 0; i < 2; ++i)
        expected.insert(expected.end(), oneSweep.begin(), oneSweep.end());
    EXPECT_EQ(LoggedMessages(), expected);
}

} // namespace
