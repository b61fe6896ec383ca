/*
 * Runs programs as child processes in a controlled environment, collects how they ended, and
 * inspects the files and processes they leave behind. StartProgram builds the child and
 * FinishProgram turns it into a ToolRun; RunProgram chains the two, and RunProgramWithBytes goes
 * through RunProgram with a generated shell script. ReadOutputUntil fits between start and finish,
 * when a test must act while the child still runs. The folder checks build on FolderEntries, so
 * hidden entries count. Failures come back as values such as false, 0 or an empty array, which
 * leaves the assertion to the test.
 */
#include "support/E2eSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <cstdlib>
#include <sstream>

#include <sys/stat.h>

// Stands outside e2e because googletest finds PrintTo by argument-dependent lookup, in the
// namespace of QString, which is the global one.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace e2e {

namespace {

// A variable that is set but empty counts as unset and yields the fallback.
QString FromEnvironment(const char* name, const char* fallback)
{
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? QString::fromUtf8(fallback) : QString::fromLocal8Bit(value);
}

} // namespace

std::string Quote(const QByteArray& bytes)
{
    std::string quoted = "\"";
    // Walks the bytes by length, so a zero byte does not end the text. Bytes without a case below
    // pass through unchanged, including those above 127.
    for (const char c : bytes) {
        switch (c) {
        case '\n': quoted += "\\n"; break;
        case '\t': quoted += "\\t"; break;
        case '\r': quoted += "\\r"; break;
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        case '\0': quoted += "\\0"; break;
        default: quoted += c;
        }
    }
    return quoted + "\"";
}

QString BuiltTool() { return FromEnvironment("PELLIX_TOOL", PELLIX_E2E_DEFAULT_TOOL); }
QString SourceDir() { return FromEnvironment("PELLIX_SOURCE_DIR", PELLIX_E2E_DEFAULT_SOURCE_DIR); }

Workspace::Workspace()
{
    if (!m_dir.isValid())
        return;
    // Stays empty when the temporary folder could not be made, which is what isValid() tests;
    // check it before using any path, since path("in") would then be "/in".
    m_root = QDir(m_dir.path()).canonicalPath();
    for (const char* folder : {"work", "in", "out"})
        makeDir(folder);
}

QString Workspace::makeDir(const QString& relative) const
{
    const QString full = path(relative);
    QDir().mkpath(full);
    return full;
}

QString Workspace::writeFile(const QString& relative, const QByteArray& bytes) const
{
    const QString full = path(relative);
    QFile file(full);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return full;
}

QProcessEnvironment ControlledEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "PELLIX_DIR",
                             "PELLIX_ENCODER_TIMEOUT", "PELLIX_TEMP_PATH", "LC_ALL", "LC_NUMERIC", "LANG"})
        environment.remove(name);
    // Inserted after the removals, since LC_ALL is also among the names removed.
    environment.insert("LC_ALL", "C.UTF-8");
    return environment;
}

std::string ToolRun::describe() const
{
    std::ostringstream text;
    text << "finished: " << (finished ? "yes" : "NO, killed at the test's time bound")
         << ", exit status: " << (exitStatus == QProcess::NormalExit ? "normal" : "crash")
         << ", exit code: " << exitCode << "\nstdout: " << Quote(out) << "\nstderr: " << Quote(err);
    return text.str();
}

std::unique_ptr<QProcess> StartProgram(const QString& program, const QStringList& arguments, const RunOptions& options)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = ControlledEnvironment();
    // Applied last, so a test can put back a variable that ControlledEnvironment() removed, such
    // as PELLIX_DIR.
    for (auto it = options.environment.begin(); it != options.environment.end(); ++it)
        environment.insert(it.key(), it.value());
    process->setProcessEnvironment(environment);
    if (!options.workingDirectory.isEmpty())
        process->setWorkingDirectory(options.workingDirectory);
    // A child that reads its input gets end of file at once instead of waiting on a pipe.
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(program, arguments);
    return process;
}

ToolRun FinishProgram(QProcess& process, int timeoutMs)
{
    ToolRun run;
    // Also false for a program that never started; the text put in front of err below tells that
    // from a timeout.
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        process.kill();
        // Waits without a bound after the kill, so that the exit status and the last output are
        // settled before they are read.
        process.waitForFinished(-1);
    }
    run.exitStatus = process.exitStatus();
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    if (process.error() == QProcess::FailedToStart)
        run.err.prepend(("could not start " + process.program() + ": " + process.errorString() + "\n").toUtf8());
    return run;
}

bool ReadOutputUntil(QProcess& process, QByteArray* seen, const QByteArray& text, int boundMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        *seen += process.readAllStandardOutput();
        // Searches all that was gathered, not just the newest piece, so "ready" is found even if
        // it arrives as "rea" and "dy". Reading comes before the state check, so the last words of
        // a program that has ended still count. What is taken here will be missing from the out of
        // a later FinishProgram.
        if (seen->contains(text))
            return true;
        if (process.state() == QProcess::NotRunning || clock.elapsed() > boundMs)
            return false;
        process.waitForReadyRead(100);
    }
}

ToolRun RunProgram(const QString& program, const QStringList& arguments, const RunOptions& options)
{
    const std::unique_ptr<QProcess> process = StartProgram(program, arguments, options);
    return FinishProgram(*process, options.timeoutMs);
}

ToolRun RunProgramWithBytes(const QString& program, const QList<QByteArray>& arguments, const RunOptions& options)
{
    // QProcess passes arguments through the locale's codec; a script passes bytes as they are.
    const auto quoted = [](QByteArray bytes) { return "'" + bytes.replace("'", "'\\''") + "'"; };
    // With exec the program replaces the shell, so a kill and the exit code concern the program
    // itself. Single quotes keep every other byte literal; a quote inside is closed, escaped and
    // reopened: it's becomes 'it'\''s'.
    QByteArray script = "exec " + quoted(QFile::encodeName(program));
    for (const QByteArray& argument : arguments)
        script += " " + quoted(argument);
    // Must outlive the run below, because the shell reads the script from this folder.
    QTemporaryDir folder;
    QFile file(folder.filePath("run.sh"));
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(script + "\n") != script.size() + 1) {
        ToolRun failed;
        failed.err = "the script for the run could not be written";
        return failed;
    }
    // Flushes the buffered script to disk before the shell opens it.
    file.close();
    return RunProgram("/bin/sh", {file.fileName()}, options);
}

bool WaitUntil(const std::function<bool()>& condition, int boundMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        // Past the bound the condition gets one last look, so a change during the final sleep
        // still counts.
        if (clock.elapsed() > boundMs)
            return condition();
        QThread::msleep(20);
    }
    return true;
}

QStringList FolderEntries(const QString& folder)
{
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    names.sort();
    return names;
}

QStringList LeftInWorkFolder(const QString& folder)
{
    QStringList names = FolderEntries(folder);
    const QFileInfo lock(folder + "/" + kLockName);
    // isFile() follows links, hence the separate link test. A lock that is a link, a folder or not
    // empty stays in the list, so a comparison with the expected names fails.
    if (lock.isFile() && !lock.isSymLink() && lock.size() == 0)
        names.removeAll(kLockName);
    return names;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

quint64 InodeOf(const QString& path)
{
    struct stat info;
    // Follows symbolic links, so a link gives the inode of its target.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<quint64>(info.st_ino) : 0;
}

quint64 DeviceOf(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<quint64>(info.st_dev) : 0;
}

bool ProcessAlive(qint64 pid)
{
    if (pid <= 0)
        return false;
    const QByteArray stat = ReadFile(QString("/proc/%1/stat").arg(pid));
    if (stat.isEmpty())
        return false;
    // The state follows the command name, which is enclosed in parentheses.
    const int close = stat.lastIndexOf(')');
    // The last parenthesis is sought because the command name may hold some itself: in "12 (a) b)
    // Z 1" the state is two places after the second one. Z marks a zombie, which has ended but is
    // not yet reaped.
    return close < 0 || close + 2 >= stat.size() || stat.at(close + 2) != 'Z';
}

bool IsTemporaryFor(const QString& path, const QString& output)
{
    const int nameStart = output.lastIndexOf('/') + 1;
    const QString name = output.mid(nameStart);
    // For /o/a.gif this accepts /o/.a.gif.pellix-Ab12Cd/a.gif. Escaping keeps the dot in a name
    // from matching any character.
    const QRegularExpression shape("^" + QRegularExpression::escape(output.left(nameStart) + "." + name)
                                   + "\\.pellix-[A-Za-z0-9]{6}/" + QRegularExpression::escape(name) + "$");
    return shape.match(path).hasMatch();
}

bool IsEncoderPathFor(const QString& argument, const QString& output)
{
    const QString name = output.mid(output.lastIndexOf('/') + 1);
    // The descriptor number may differ from run to run, so any digits are accepted.
    return QRegularExpression("^/proc/self/fd/[0-9]+/" + QRegularExpression::escape(name) + "$")
        .match(argument)
        .hasMatch();
}

QStringList TemporaryMoviesIn(const QString& folder)
{
    QStringList temporary;
    for (const QString& name : FolderEntries(folder)) {
        if (QRegularExpression("^\\..*\\.pellix-[A-Za-z0-9]{6}$").match(name).hasMatch())
            temporary.append(name);
    }
    return temporary;
}

QStringList Names(const QString& format, int count)
{
    QStringList names;
    for (int k = 1; k <= count; ++k)
        names.append(format.arg(k));
    return names;
}

QStringList ToQt(const std::vector<const char*>& items)
{
    QStringList list;
    for (const char* item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

std::vector<std::string> ToStd(const QStringList& list)
{
    std::vector<std::string> converted;
    for (const QString& item : list)
        converted.push_back(item.toStdString());
    return converted;
}

} // namespace e2e
