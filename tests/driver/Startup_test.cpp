/*
 * Checks how arguments are sorted into a request kind, and how a private folder stands in for a
 * missing or empty XDG_RUNTIME_DIR. The first test is a plain table over argument lists. The
 * second changes the process environment: ScopedVariable sets TMPDIR and XDG_RUNTIME_DIR for one
 * row and puts them back, while Variable reads the state to compare during and after the folder's
 * lifetime.
 */
#include "driver/CommandLine.h"
#include "driver/StartupRuntimeFolder.h"
#include "driver/Usage.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Parse: help, version and usage only as the one argument.

TEST(ParseRequest, HelpAndVersionOnlyAsTheOneArgument)
{
    const struct {
        std::vector<std::string> args; // after the program name
        console::ConsoleRequest request;
    } cases[] = {
        {{}, console::ConsoleRequest::Usage},
        {{"--help"}, console::ConsoleRequest::Help},
        {{"-h"}, console::ConsoleRequest::Help},
        {{"--version"}, console::ConsoleRequest::Version},
        {{"--help", "--help"}, console::ConsoleRequest::Run},
        {{"/data/work", "--version"}, console::ConsoleRequest::Run},
        {{"--HELP"}, console::ConsoleRequest::Run},
        {{"-help"}, console::ConsoleRequest::Run},
        {{"--help="}, console::ConsoleRequest::Run},
        {{"-H"}, console::ConsoleRequest::Run},
        {{"-V"}, console::ConsoleRequest::Run},
        {{"/data/--help"}, console::ConsoleRequest::Run},
        {{"/gif"}, console::ConsoleRequest::Run},
        {{""}, console::ConsoleRequest::Run},
    };
    for (const auto& c : cases) {
        std::vector<std::string> storage = c.args;
        // The name goes in before any pointer is taken, since inserting moves the strings and
        // would leave pointers in argv dangling.
        storage.insert(storage.begin(), "PellixAnimationConsole");
        std::vector<char*> argv;
        for (auto& arg : storage)
            argv.push_back(arg.data());
        // As for main, argv ends in a null pointer that argc leaves out: with "--help" alone, argc
        // is 2 and argv has 3 entries.
        argv.push_back(nullptr);
        std::string name;
        // The quotes keep an empty argument visible in the trace: {""} shows as '' while {} shows
        // nothing.
        for (const auto& arg : c.args)
            name += "'" + arg + "' ";
        SCOPED_TRACE(name);
        EXPECT_EQ(commandline::Parse(static_cast<int>(storage.size()), argv.data()).kind, c.request);
    }
}

// ---------------------------------------------------------------------------
// StartupRuntimeFolder: a private runtime folder only while the variable is
// missing or empty, and the environment exactly as it was afterwards.

// Sets or unsets a variable for the scope of a test, then restores it.
class ScopedVariable {
public:
    // The old value is read in the initializer list, before the body overwrites the variable.
    ScopedVariable(const char* name, std::optional<QByteArray> value)
        : m_name(name)
        , m_old(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt)
    {
        Set(m_name, value);
    }
    ~ScopedVariable() { Set(m_name, m_old); }

    static void Set(const char* name, const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }

private:
    // Held as a bare pointer and used again in the destructor, so the name must outlive the
    // object; the tests pass literals.
    const char* m_name;
    std::optional<QByteArray> m_old;
};

// qgetenv alone gives an empty array both for an unset and for an empty variable; nullopt keeps
// the two apart.
std::optional<QByteArray> Variable(const char* name)
{
    return qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
}

TEST(StartupRuntimeFolder, PrivateFolderOnlyWhileTheSessionGivesNone)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // Resolved here because the check below compares it with a canonical path, which would differ
    // if the temporary path ran through a link.
    const QString tempPath = QDir(temp.path()).canonicalPath();
    QFile file(tempPath + "/file");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray sessionFolder = "/run/user/4242";
    const struct {
        const char* name;
        std::optional<QByteArray> runtime; // XDG_RUNTIME_DIR; nullopt: unset
        QString tmpdir;                    // TMPDIR
        bool replaced;
    } cases[] = {
        {"unset", std::nullopt, tempPath, true},
        {"empty", QByteArray(""), tempPath, true},
        {"set by the session", sessionFolder, tempPath, false},
        {"unset, no temporary folder to be had", std::nullopt, tempPath + "/missing", false},
        {"unset, the temporary folder is a file", std::nullopt, tempPath + "/file", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both variables must be set before the folder object is built, and they outlive it, so
        // the checks after the inner block see what its destructor left.
        const ScopedVariable tmpdir("TMPDIR", c.tmpdir.toUtf8());
        const ScopedVariable runtime("XDG_RUNTIME_DIR", c.runtime);
        QString during;
        {
            const StartupRuntimeFolder folder;
            during = QString::fromUtf8(qgetenv("XDG_RUNTIME_DIR"));
            if (c.replaced) {
                const QFileInfo info(during);
                EXPECT_TRUE(info.isDir()) << during.toStdString();
                EXPECT_EQ(info.canonicalPath(), tempPath);
                // Qt also reports the current user's rights as the User flags, so these are masked
                // out. What remains must be exactly the owner's three, mode 0700; a group or other
                // bit fails the check.
                EXPECT_EQ(info.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                EXPECT_TRUE(QDir(during).isEmpty());
            } else {
                EXPECT_EQ(Variable("XDG_RUNTIME_DIR"), c.runtime);
            }
        }
        // For the "empty" row this demands a variable that is set and empty again, not an unset
        // one.
        EXPECT_EQ(Variable("XDG_RUNTIME_DIR"), c.runtime);
        if (c.replaced) {
            EXPECT_FALSE(QFileInfo::exists(during)) << during.toStdString();
        }
        // Hidden entries are listed too, so a leftover folder with a dot name would also show up
        // beside "file".
        EXPECT_EQ(QDir(tempPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"file"});
    }
}

} // namespace
