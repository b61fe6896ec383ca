#include "support/E2eSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdlib>
#include <sstream>

#include <sys/stat.h>

void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace e2e {

namespace {

QString FromEnvironment(const char* name, const char* fallback)
{
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? QString::fromUtf8(fallback) : QString::fromLocal8Bit(value);
}

} // namespace

std::string Quote(const QByteArray& bytes)
{
    std::string quoted = "\"";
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

std::unique_ptr<QProcess> StartProgram(const QString& program, const QStringList& arguments,
                                       const RunOptions& options)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = ControlledEnvironment();
    for (auto it = options.environment.begin(); it != options.environment.end(); ++it)
        environment.insert(it.key(), it.value());
    process->setProcessEnvironment(environment);
    if (!options.workingDirectory.isEmpty())
        process->setWorkingDirectory(options.workingDirectory);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(program, arguments);
    return process;
}

ToolRun FinishProgram(QProcess& process, int timeoutMs)
{
    ToolRun run;
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        process.kill();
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

ToolRun RunProgram(const QString& program, const QStringList& arguments, const RunOptions& options)
{
    const std::unique_ptr<QProcess> process = StartProgram(program, arguments, options);
    return FinishProgram(*process, options.timeoutMs);
}

bool RunMediaTool(const QString& program, const QStringList& args, QByteArray* out, QString* errors)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, args);
    const bool finished = process.waitForFinished(120000);
    if (!finished) {
        process.kill();
        process.waitForFinished(-1);
    }
    if (out)
        *out = process.readAllStandardOutput();
    const bool ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok && errors)
        *errors = program + " " + args.join(' ') + ": " + QString::fromUtf8(process.readAllStandardError());
    return ok;
}


Probe ProbeVideo(const QString& path)
{
    Probe probe;
    QByteArray out;
    if (!RunMediaTool("ffprobe",
                      {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                       "stream=width,height,nb_read_frames", "-of", "default=noprint_wrappers=1", path},
                      &out, &probe.errors))
        return probe;
    for (const QByteArray& line : out.split('\n')) {
        const QByteArray value = line.mid(line.indexOf('=') + 1);
        if (line.startsWith("width="))
            probe.width = value.toInt();
        else if (line.startsWith("height="))
            probe.height = value.toInt();
        else if (line.startsWith("nb_read_frames="))
            probe.frames = value.toInt();
    }
    return probe;
}

QStringList LogMessages(const QString& logFile)
{
    static const QRegularExpression stamp(
        QStringLiteral("^\\[(\\d|1\\d|2[0-3]):(\\d|[1-5]\\d):(\\d|[1-5]\\d|60), ([1-9]|[12]\\d|3[01])-([1-9]|1[0-2])-"
                       "(\\d{4})\\] "));
    QStringList messages;
    QByteArray bytes = ReadFile(logFile);
    if (bytes.isEmpty())
        return messages;
    if (!bytes.endsWith('\n'))
        messages.append("MALFORMED: the log does not end with a line feed");
    else
        bytes.chop(1);
    for (const QByteArray& line : bytes.split('\n')) {
        const QString text = QString::fromUtf8(line);
        const QRegularExpressionMatch match = stamp.match(text);
        messages.append(match.hasMatch() ? text.mid(match.capturedLength()) : "MALFORMED: " + text);
    }
    return messages;
}

QStringList LogFilesUnder(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, {kLogName}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next());
    return found;
}

QStringList FolderEntries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                               QDir::Name);
    names.sort();
    return names;
}

QStringList LeftInWorkFolder(const QString& folder)
{
    QStringList names = FolderEntries(folder);
    const QFileInfo lock(folder + "/" + kLockName);
    if (lock.isFile() && !lock.isSymLink() && lock.size() == 0)
        names.removeAll(kLockName);
    return names;
}

QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    const QDir directory(folder);
    for (const QString& name : directory.entryList(QDir::Files | QDir::Hidden | QDir::System))
        files.insert(name, ReadFile(directory.filePath(name)));
    return files;
}

::testing::AssertionResult SameFiles(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after)
{
    QStringList differences;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key()))
            differences.append("removed: " + it.key());
        else if (after.value(it.key()) != it.value())
            differences.append("changed: " + it.key());
    }
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key()))
            differences.append("added: " + it.key());
    }
    if (differences.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differences.join(", ").toStdString();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

quint64 InodeOf(const QString& path)
{
    struct stat info;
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
    return close < 0 || close + 2 >= stat.size() || stat.at(close + 2) != 'Z';
}

std::vector<std::string> ToStd(const QStringList& list)
{
    std::vector<std::string> converted;
    for (const QString& item : list)
        converted.push_back(item.toStdString());
    return converted;
}

} // namespace e2e
