/*
 * Checks the log, temp-folder and file-name functions of plUtils by running them on real files,
 * folders, environment variables and a killed child process. The log state is static in plUtils,
 * so tests that touch it derive from a fixture that resets it and gives them a temporary folder. A
 * typical log test calls InitLog to set the path, then LogMsg, then reads the file back and
 * compares its lines. Time stamps are parsed into numbers, turned back into a time_t and bracketed
 * between two clock readings. Tests that change the environment first create an EnvGuard, which
 * must exist before the first change.
 */
#include "util/plGlobals.h"
#include "util/plUtils.h"

#include "support/TestLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Returns the raw bytes, with no newline translation. A file that cannot be opened gives an empty
// string, because the iterator of a failed stream equals the end iterator at once.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets or unsets environment variables for one test and puts the old values back.
class EnvGuard {
public:
    // The values are captured here, so the guard has to be created before UnsetAll or setenv runs;
    // otherwise it would save the test's values and put those back.
    explicit EnvGuard(std::vector<std::string> names)
    {
        for (auto& name : names) {
            // getenv returns a pointer into the environment that a later setenv may invalidate, so
            // the text is copied into a string right away.
            const char* value = std::getenv(name.c_str());
            m_saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
    }
    ~EnvGuard()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    // A copy would restore the same variables a second time, possibly after another test had set
    // them.
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    // nullopt means the variable was not set, while an empty string means it was set to nothing.
    // The temp path tests treat these two states differently, so restoring must keep them apart.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Listed in the order of precedence the tests expect. Clearing all four keeps the runner's own
// environment from deciding a result.
const std::vector<std::string> kTempVariables = {"PELLIX_TEMP_PATH", "USERPROFILE", "TEMP", "TMP"};

// Nothing is saved here; an EnvGuard over the same names has to be alive already.
void UnsetAll(const std::vector<std::string>& names)
{
    for (const auto& name : names)
        ::unsetenv(name.c_str());
}

// Local time of "h:m:s, d-m-yyyy" fields, for checking a stamp against the clock.
std::time_t LocalTimeOf(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    // struct tm counts years from 1900 and months from 0, so 7-3-2024 is stored as tm_year 124 and
    // tm_mon 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving time applies. With 0, stamps
    // taken in summer time would come out an hour off.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// Matches text against a form in which "#" stands for a decimal number
// without leading zeros; collects the numbers and returns what follows the form.
bool MatchNumbers(const std::string& text, const std::string& form, std::vector<int>& numbers, std::string& rest)
{
    // Numbers read before a mismatch stay in the vector, so callers pass an empty one and use it
    // only when the result is true.
    std::string::size_type i = 0;
    // The form drives the loop and i advances through the text. For "[9:5:3, 7-3-2024] x" and the
    // form "[#:#:#, #-#-#] " the numbers become 9, 5, 3, 7, 3, 2024 and the rest is "x".
    for (char f : form) {
        if (f != '#') {
            if (i >= text.size() || text[i] != f)
                return false;
            ++i;
            continue;
        }
        const auto start = i;
        // isdigit is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes, hence the cast.
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        // Refuses an empty run, more than nine digits and a leading zero: "0" passes, "05" does
        // not. Nine digits fit an int, so stoi below cannot throw out of range.
        if (i == start || i - start > 9 || (text[start] == '0' && i - start > 1))
            return false;
        numbers.push_back(std::stoi(text.substr(start, i - start)));
    }
    // When the text ends exactly with the form, i equals its size and substr gives an empty
    // string.
    rest = text.substr(i);
    return true;
}

// The log stream is process-wide: every test starts and ends with it closed.
class RunLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        ResetLog();
    }
    // Runs before the fixture's members are destroyed, so the stream is closed before m_temp
    // deletes the folder that holds the log.
    void TearDown() override { ResetLog(); }

    // close() on a stream that is not open sets failbit, so clear() has to follow it. In the other
    // order the error would stay on the shared stream for the next test.
    static void ResetLog()
    {
        plUtils::m_Logfile.close();
        plUtils::m_Logfile.clear();
        plUtils::m_sLogFileName.clear();
        plUtils::m_sOmbrelTmpDir.clear();
        plUtils::m_sLogRefusal.clear();
    }

    // A plain join that creates nothing. Path("") gives the test folder with a trailing slash.
    std::string Path(const std::string& name) const { return m_temp.path().toStdString() + "/" + name; }

    // gtest builds a new fixture object for each test, and QTemporaryDir removes its folder on
    // destruction, so files do not carry over.
    QTemporaryDir m_temp;
};

// ---------------------------------------------------------------------------
// Line format.

TEST(plUtilsFormatLogLine, NumbersCarryNoPaddingAndTheMonthCountsFromOne)
{
    // month0 and yearSince1900 are raw struct tm values: month 2 and year 124 must print as
    // 3-2024. The last case shows that brackets, a percent sign and UTF-8 bytes in a message come
    // out unchanged.
    const struct {
        int hour, minute, second, day, month0, yearSince1900;
        const char* message;
        const char* line;
    } cases[] = {
        {9, 5, 3, 7, 2, 124, "PellixAnimationConsole::End", "[9:5:3, 7-3-2024] PellixAnimationConsole::End\n"},
        {0, 0, 0, 1, 0, 100, "x", "[0:0:0, 1-1-2000] x\n"},
        {23, 59, 60, 31, 11, 99, "", "[23:59:60, 31-12-1999] \n"},
        {12, 30, 45, 15, 5, 125, "caf\xc3\xa9 [1] %d", "[12:30:45, 15-6-2025] caf\xc3\xa9 [1] %d\n"},
    };
    for (const auto& c : cases) {
        // The fields are set directly, without mktime, which would turn 23:59:60 into midnight of
        // the next day. Second 60 is valid in struct tm as a leap second.
        std::tm t{};
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        t.tm_sec = c.second;
        t.tm_mday = c.day;
        t.tm_mon = c.month0;
        t.tm_year = c.yearSince1900;
        EXPECT_EQ(plUtils::FormatLogLine(t, c.message), c.line);
    }
}

TEST(plUtilsInteger2String, PlainDecimal)
{
    // The smallest int is written as a subtraction because 2147483648 by itself does not fit a
    // 32-bit int.
    const struct {
        int value;
        const char* text;
    } cases[] = {
        {0, "0"}, {7, "7"}, {10, "10"}, {-42, "-42"}, {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}};
    for (const auto& c : cases)
        EXPECT_EQ(plUtils::Integer2String(c.value), c.text);
}

// ---------------------------------------------------------------------------
// InitLog with a full path: the folder rules (nothing is created by InitLog).

TEST_F(RunLogTest, FullPathSetsTheLogFolderAndName)
{
    // With a name after the last slash, the folder keeps that slash; a path that ends in a slash
    // loses it; a bare name gives "./".
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"/nonexistent-pellix/work/PellixMovieConsole_Log.txt", "/nonexistent-pellix/work/"},
        {"/nonexistent-pellix/work/", "/nonexistent-pellix/work"},
        {"relative-pellix/log.txt", "relative-pellix/"},
        {"PellixMovieConsole_Log.txt", "./"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_TRUE(plUtils::InitLog(c.path, true));
        EXPECT_EQ(plUtils::m_sOmbrelTmpDir, c.folder);
        EXPECT_EQ(plUtils::m_sLogFileName, c.path);
        // InitLog only opens a log that already exists, so the stream stays closed here. The bare
        // name relies on the working directory holding no such file.
        EXPECT_FALSE(plUtils::m_Logfile.is_open());
    }
}

TEST_F(RunLogTest, NameWithoutSlashIsCreatedInTheCurrentDirectory)
{
    // The working directory belongs to the whole process. It is put back before the file is
    // checked, so a failed check cannot leave later tests in a deleted folder.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_temp.path()));
    plUtils::InitLog("PellixMovieConsole_Log.txt", true);
    plUtils::LogMsg("here", true);
    ASSERT_TRUE(QDir::setCurrent(previous));

    const auto lines = ReadLines(Path("PellixMovieConsole_Log.txt"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(QString::fromStdString(lines[0]).endsWith("] here"));
}

// ---------------------------------------------------------------------------
// Writing lines.

TEST_F(RunLogTest, LineCarriesTheLocalTimeOfTheCall)
{
    const std::string log = Path("PellixMovieConsole_Log.txt");
    plUtils::InitLog(log, true);
    const std::time_t before = std::time(nullptr);
    plUtils::LogMsg("PellixAnimationConsole::End", true);
    const std::time_t after = std::time(nullptr);

    const auto lines = ReadLines(log);
    ASSERT_EQ(lines.size(), 1u);
    std::vector<int> n;
    std::string message;
    ASSERT_TRUE(MatchNumbers(lines[0], "[#:#:#, #-#-#] ", n, message)) << lines[0];
    EXPECT_EQ(message, "PellixAnimationConsole::End");
    // MatchNumbers would also accept 124 or 24 as a year; this catches a missing 1900 or a
    // two-digit form.
    EXPECT_GE(n[5], 1000) << "year written in full";
    // The line has the time first and then day, month, year, so the date indexes run backwards: 9,
    // 5, 3, 7, 3, 2024 becomes LocalTimeOf(2024, 3, 7, 9, 5, 3). Stamps hold whole seconds, so
    // equality with either clock reading is allowed.
    const std::time_t stamp = LocalTimeOf(n[5], n[4], n[3], n[0], n[1], n[2]);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
}

TEST_F(RunLogTest, CloseFlagPutsEachLineOnDiskAndReopensInAppendMode)
{
    const std::string log = Path("PellixMovieConsole_Log.txt");
    plUtils::InitLog(log, true);
    plUtils::LogMsg("first", true);
    EXPECT_FALSE(plUtils::m_Logfile.is_open());
    ASSERT_EQ(ReadLines(log).size(), 1u);
    plUtils::LogMsg("second", true);

    const auto lines = ReadLines(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(QString::fromStdString(lines[0]).endsWith("] first"));
    EXPECT_TRUE(QString::fromStdString(lines[1]).endsWith("] second"));
    // back() needs a non-empty string, which the assertion on two lines above already ensures.
    EXPECT_EQ(ReadAll(log).back(), '\n');
}

TEST_F(RunLogTest, WithoutCloseFlagTheStreamStaysOpenAndKeepsOrder)
{
    const std::string log = Path("PellixMovieConsole_Log.txt");
    plUtils::InitLog(log, true);
    for (const char* message : {"one", "two", "three"})
        plUtils::LogMsg(message, false);
    EXPECT_TRUE(plUtils::m_Logfile.is_open());
    plUtils::m_Logfile.close();

    const auto lines = ReadLines(log);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(QString::fromStdString(lines[0]).endsWith("] one"));
    EXPECT_TRUE(QString::fromStdString(lines[1]).endsWith("] two"));
    EXPECT_TRUE(QString::fromStdString(lines[2]).endsWith("] three"));
}

// A process killed with SIGKILL (no handler, no exit code runs) keeps every
// line it logged: each one reaches the file when it is written.
TEST_F(RunLogTest, LineIsInTheFileWhenTheProcessIsKilled)
{
    const std::string log = Path("PellixMovieConsole_Log.txt");
    plUtils::InitLog(log, true);
    // Logging without the close flag leaves the stream open, so the child inherits an open log and
    // shares its file offset. Its line therefore lands after this one.
    plUtils::LogMsg("before the child", false);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not run on into the rest of the test. SIGKILL ends it without flushing
    // buffers or running destructors, so only text already handed to the system survives and the
    // temporary folder stays for the parent. _exit is the fallback and skips destructors too.
    if (child == 0) {
        plUtils::LogMsg("the child's last line", false);
        ::raise(SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    // Waiting ensures the child has finished writing before the file is read. WTERMSIG below has
    // meaning only once WIFSIGNALED is true.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    const auto lines = ReadLines(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(QString::fromStdString(lines[0]).endsWith("] before the child"));
    EXPECT_TRUE(QString::fromStdString(lines[1]).endsWith("] the child's last line"));
}

TEST_F(RunLogTest, ExistingLogIsOpenedAtOnceAndAppendedTo)
{
    const std::string log = Path("PellixMovieConsole_Log.txt");
    {
        // The inner scope closes this stream, so the earlier line is on disk before InitLog looks
        // at the file.
        std::ofstream earlier(log);
        earlier << "[1:2:3, 4-5-2023] earlier run\n";
    }
    EXPECT_TRUE(plUtils::InitLog(log, true));
    EXPECT_TRUE(plUtils::m_Logfile.is_open());
    plUtils::LogMsg("this run", true);

    const auto lines = ReadLines(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[1:2:3, 4-5-2023] earlier run");
    EXPECT_TRUE(QString::fromStdString(lines[1]).endsWith("] this run"));
}

TEST_F(RunLogTest, LogInAMissingFolderDropsLinesSilently)
{
    const std::string folder = Path("missing");
    const std::string log = folder + "/PellixMovieConsole_Log.txt";
    // InitLog returns true although no line can be written yet, so its result does not tell
    // whether logging works.
    EXPECT_TRUE(plUtils::InitLog(log, true));
    plUtils::LogMsg("lost", false);
    plUtils::LogMsg("lost too", true);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder)));

    // Every call tries again: once the folder is there, lines arrive.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    plUtils::LogMsg("kept", true);
    const auto lines = ReadLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(QString::fromStdString(lines[0]).endsWith("] kept"));
}

// Whatever stands under the log's name that is not a regular file is named at
// once, and never written to, followed or waited on.
TEST_F(RunLogTest, LogUnderAnythingButARegularFileIsRefusedAtOnce)
{
    const std::string victim = Path("victim.txt");
    {
        std::ofstream out(victim);
        out << "a file of the runner's own\n";
    }
    // Target of a dangling link. Opening the log through that link for writing would create this
    // file, so its absence shows the link was not followed.
    const std::string newName = Path("new.txt");
    const struct {
        const char* name;
        // Puts the obstacle at the log path and reports whether that worked. std::function lets
        // capturing and plain lambdas share one table.
        std::function<bool(const std::string& log)> plant;
        const char* kind;
    } cases[] = {
        {"link to a file", [&](const std::string& log) { return ::symlink(victim.c_str(), log.c_str()) == 0; },
         "a symbolic link"},
        {"link to a new name", [&](const std::string& log) { return ::symlink(newName.c_str(), log.c_str()) == 0; },
         "a symbolic link"},
        {"FIFO", [](const std::string& log) { return ::mkfifo(log.c_str(), 0600) == 0; }, "a FIFO"},
        {"folder", [](const std::string& log) { return ::mkdir(log.c_str(), 0700) == 0; }, "a folder"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, work1 to work4, because the previous obstacle still
        // occupies the log's name.
        const std::string folder = Path("work" + std::to_string(++n));
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        const std::string log = folder + "/PellixMovieConsole_Log.txt";
        ASSERT_TRUE(c.plant(log));

        // A refusal still returns true; the reason is found in m_sLogRefusal.
        EXPECT_TRUE(plUtils::InitLog(log, true));
        EXPECT_EQ(plUtils::m_sLogRefusal, log + " is " + c.kind + ", not a regular file");
        EXPECT_FALSE(plUtils::m_Logfile.is_open());
        // Opening a FIFO for writing normally blocks until a reader appears, and there is none
        // here, so a LogMsg that tried it would hang the test.
        plUtils::LogMsg("never written", false);
        EXPECT_FALSE(plUtils::m_Logfile.is_open());
        EXPECT_EQ(ReadAll(victim), "a file of the runner's own\n");
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(newName)));
    }
    // A log that can be written clears the refusal.
    EXPECT_TRUE(plUtils::InitLog(Path("PellixMovieConsole_Log.txt"), true));
    EXPECT_EQ(plUtils::m_sLogRefusal, "");
}

TEST_F(RunLogTest, FailedLogDoesNotSpoilTheNextOne)
{
    // Both logs go through the same static stream. An error left on it by the lost line would keep
    // the next log from being written.
    plUtils::InitLog(Path("missing/PellixMovieConsole_Log.txt"), true);
    plUtils::LogMsg("lost", false);

    const std::string log = Path("PellixMovieConsole_Log.txt");
    plUtils::InitLog(log, true);
    plUtils::LogMsg("kept", true);
    const auto lines = ReadLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(QString::fromStdString(lines[0]).endsWith("] kept"));
}

// ---------------------------------------------------------------------------
// Temporary folders.

TEST_F(RunLogTest, PellixTempPathTakesTheFirstSetVariable)
{
    const std::string root = m_temp.path().toStdString();
    const std::string pellix = root + "/pellix";
    // The first variable that is set wins, even when empty: USERPROFILE set to "" with TEMP set to
    // "/tmp-e" must give "", not "/tmp-e".
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> set;
        const char* winner; // nullptr: no variable set, null result
    } cases[] = {
        {"none", {}, nullptr},
        {"TMP only", {{"TMP", "/tmp-t"}}, "TMP"},
        {"TEMP before TMP", {{"TEMP", "/tmp-e"}, {"TMP", "/tmp-t"}}, "TEMP"},
        {"USERPROFILE before TEMP", {{"USERPROFILE", root + "/profile"}, {"TEMP", "/tmp-e"}}, "USERPROFILE"},
        {"PELLIX_TEMP_PATH first",
         {{"PELLIX_TEMP_PATH", pellix}, {"USERPROFILE", "/u"}, {"TMP", "/t"}},
         "PELLIX_TEMP_PATH"},
        {"empty value counts as set", {{"USERPROFILE", ""}, {"TEMP", "/tmp-e"}}, "USERPROFILE"},
        {"empty PELLIX_TEMP_PATH counts as set", {{"PELLIX_TEMP_PATH", ""}, {"TMP", "/t"}}, "PELLIX_TEMP_PATH"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Created inside the loop, so the environment is restored after each case, including the
        // one that leaves through continue.
        EnvGuard guard(kTempVariables);
        UnsetAll(kTempVariables);
        for (const auto& [name, value] : c.set)
            ::setenv(name.c_str(), value.c_str(), 1);

        const char* result = plUtils::GetPellixTempPath();
        // The case without a winner has to stop here, since getenv must not be given a null name.
        if (!c.winner) {
            EXPECT_EQ(result, nullptr);
            continue;
        }
        ASSERT_NE(result, nullptr);
        EXPECT_STREQ(result, std::getenv(c.winner));
    }
    // Only PELLIX_TEMP_PATH makes its folder; the others create nothing.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(pellix)).isDir());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(root + "/profile")));
}

TEST_F(RunLogTest, PellixTempPathCreatesOnlyTheLastLevel)
{
    EnvGuard guard(kTempVariables);
    UnsetAll(kTempVariables);
    // The parent "a" does not exist, so making only "b" fails. The path is still returned, so a
    // result that is not null does not prove that the folder exists.
    const std::string nested = Path("a/b");
    ::setenv("PELLIX_TEMP_PATH", nested.c_str(), 1);
    EXPECT_STREQ(plUtils::GetPellixTempPath(), nested.c_str());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Path("a"))));

    const std::string existing = Path("");
    ::setenv("PELLIX_TEMP_PATH", existing.c_str(), 1);
    EXPECT_STREQ(plUtils::GetPellixTempPath(), existing.c_str());
}

TEST_F(RunLogTest, OmbrelTempDirNamesTheLocalTimeWithoutCreatingIt)
{
    const std::string base = m_temp.path().toStdString();
    const std::time_t before = std::time(nullptr);
    const std::string dir = plUtils::GetOmbrelTempDir(base);
    const std::time_t after = std::time(nullptr);

    const std::string prefix = base + "/Ombrel-";
    // rfind with position 0 tries only the start of the string, so this is a "starts with" test;
    // substr below depends on it.
    ASSERT_EQ(dir.rfind(prefix, 0), 0u) << dir;
    const std::string stampText = dir.substr(prefix.size());
    std::vector<int> n;
    std::string rest;
    ASSERT_TRUE(MatchNumbers(stampText, "#-#-#-#-#-#", n, rest)) << dir;
    EXPECT_EQ(rest, "") << dir;
    EXPECT_GE(n[0], 1000) << "year written in full";
    // The folder name runs from year down to second, unlike a log line, so the numbers go into
    // LocalTimeOf in the order they were read.
    const std::time_t stamp = LocalTimeOf(n[0], n[1], n[2], n[3], n[4], n[5]);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir)));
}

// The per-run folder mode: the log goes into a fresh Ombrel-... folder, which
// is created when missing.
TEST_F(RunLogTest, PerRunFolderIsCreatedUnderTheTempPath)
{
    EnvGuard guard(kTempVariables);
    UnsetAll(kTempVariables);
    // This folder does not exist yet. Both it and the Ombrel-... folder inside it have to be made
    // before the log can be opened.
    const std::string base = Path("base");
    ::setenv("PELLIX_TEMP_PATH", base.c_str(), 1);

    EXPECT_TRUE(plUtils::InitLog("run.log", false));
    EXPECT_EQ(plUtils::m_sOmbrelTmpDir.rfind(base + "/Ombrel-", 0), 0u) << plUtils::m_sOmbrelTmpDir;
    EXPECT_EQ(plUtils::m_sLogFileName, plUtils::m_sOmbrelTmpDir + "/run.log");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(plUtils::m_sOmbrelTmpDir)).isDir());

    plUtils::LogMsg("per run", true);
    const auto lines = ReadLines(plUtils::m_sLogFileName);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(QString::fromStdString(lines[0]).endsWith("] per run"));
}

TEST_F(RunLogTest, PerRunFolderStillLogsWithoutAnyTempVariable)
{
    // TMPDIR is guarded as well because this test changes it; UnsetAll clears only the other four.
    EnvGuard guard({"PELLIX_TEMP_PATH", "USERPROFILE", "TEMP", "TMP", "TMPDIR"});
    UnsetAll(kTempVariables);
    // Keep whatever fallback folder is chosen inside this test's folder.
    ::setenv("TMPDIR", m_temp.path().toLocal8Bit().constData(), 1);

    EXPECT_TRUE(plUtils::InitLog("run.log", false));
    const QString folder = QString::fromStdString(plUtils::m_sOmbrelTmpDir);
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith("Ombrel-")) << folder.toStdString();
    plUtils::LogMsg("no variables", true);
    const auto lines = ReadLines(plUtils::m_sLogFileName);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(QString::fromStdString(lines[0]).endsWith("] no variables"));
    if (!folder.startsWith(m_temp.path()))
        QDir(folder).removeRecursively();
}

// ---------------------------------------------------------------------------
// The narrow file-name helpers of plUtils (forward slash only).

struct NarrowCase {
    const char* input;
    const char* expected;
};

TEST(plUtilsFileNames, FileNameFromFullPath)
{
    // The name starts after the last slash and ends before the last dot: "/a/b.c.png" gives
    // "b.c.png" and then "b.c". A backslash counts as an ordinary character.
    const std::vector<NarrowCase> cases = {
        {"/a/b.c.png", "b.c"}, {"frame.png", "frame"}, {"/a/frame", "frame"}, {"a\\b.png", "a\\b"}, {"/a/", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(plUtils::GetFileNameFromFullPath(c.input), c.expected);
    }
}

TEST(plUtilsFileNames, FileNameWithExtn)
{
    const std::vector<NarrowCase> cases = {
        {"/a/b.png", "b.png"},
        {"b.png", "b.png"},
        {"a\\b.png", "a\\b.png"},
        {"/a/", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(plUtils::GetFileNameWithExtn(c.input), c.expected);
    }
}

TEST(plUtilsFileNames, PathFromFileName)
{
    // Without a slash the input comes back unchanged, not as "" or ".", so a caller cannot take
    // the result to be a folder.
    const std::vector<NarrowCase> cases = {
        {"/a/b.png", "/a"},
        {"/opt/tool/bin/app", "/opt/tool/bin"},
        {"b.png", "b.png"},
        {"a\\b.png", "a\\b.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(plUtils::GetPathFromFileName(c.input), c.expected);
    }
}

TEST(plUtilsFileNames, FileExtAndStrCompareMatchTheNarrowGlobals)
{
    // The expected value comes from pxGlobals, so this pins agreement between the two functions,
    // not a particular extension. The paths include a trailing dot, no dot, and a dot only in a
    // folder name.
    for (const char* path : {"/data/in/frame_001.png", "/data/in/frame_001.TIF", "archive.tar.gz", "movie.",
                             "/data/run.old/frames", "/data/in/frame"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(plUtils::GetFileExt(path), pxGlobals::GetFileExtn(std::string(path)));
    }
    // true means equal, the reverse of strcmp's zero. Case is ignored, but a mere prefix such as
    // "tif" against "tiff" does not match.
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {{"TIF", "tif", true}, {"tif", "tiff", false}, {"", "", true}, {"gif", "GIF", true}, {"a", "b", false}};
    for (const auto& c : cases)
        EXPECT_EQ(plUtils::StrCompare(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

TEST_F(RunLogTest, IsFileAvailableOpensForReading)
{
    const std::string file = Path("frame.png");
    // The unnamed stream is destroyed at the end of the statement, so the file is written and
    // closed before it is checked.
    std::ofstream(file) << "x";
    EXPECT_TRUE(plUtils::IsFileAvailable(file));
    EXPECT_FALSE(plUtils::IsFileAvailable(Path("missing.png")));
    EXPECT_FALSE(plUtils::IsFileAvailable(""));
}

TEST(plUtilsToNarrow, NarrowsWithTheLocaleUpToTheTerminator)
{
    // Passing the classic locale explicitly keeps the result independent of the runner's global
    // locale. The euro sign has no narrow form in it, so the '?' argument takes its place.
    const std::locale classic = std::locale::classic();
    EXPECT_EQ(plUtils::ToNarrow(L"png", '?', classic), "png");
    EXPECT_EQ(plUtils::ToNarrow(L"", '?', classic), "");
    EXPECT_EQ(plUtils::ToNarrow(L"a\u20acb", '?', classic), "a?b");
    // The null in the middle ends the conversion, so 'c' is never reached and the result is "ab".
    const wchar_t embedded[] = {L'a', L'b', L'\0', L'c', L'\0'};
    EXPECT_EQ(plUtils::ToNarrow(embedded, '?', classic), "ab");
}

} // namespace
