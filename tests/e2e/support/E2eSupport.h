#pragma once

// Shared fixtures of the end-to-end tests: a scratch workspace, running the
// tool as a separate process in a controlled environment, and taking stock of
// folders.

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Readable QStrings in assertion messages.
void PrintTo(const QString& text, std::ostream* out);

namespace e2e {

// Bytes as a C-style escaped string literal, for assertion messages.
std::string Quote(const QByteArray& bytes);

// The tool under test, and the project's source folder.
QString BuiltTool();
QString SourceDir();

// A scratch folder holding work/, in/ and out/; removed with the object.
// root() is the canonical path, so paths the tool derives from its own
// location compare equal to paths made from it.
class Workspace {
public:
    Workspace();
    bool isValid() const { return !m_root.isEmpty(); }
    const QString& root() const { return m_root; }
    QString path(const QString& relative) const { return m_root + "/" + relative; }
    QString work() const { return path("work"); }
    QString in() const { return path("in"); }
    QString out() const { return path("out"); }

    // Creates the folder (and its parents) under the root.
    QString makeDir(const QString& relative) const;
    // Writes the file (its folder must exist) and returns its full path.
    QString writeFile(const QString& relative, const QByteArray& bytes) const;

private:
    QTemporaryDir m_dir;
    QString m_root;
};

// The environment every run starts from: the test's own, without any display
// (DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM), without a session's runtime
// folder (XDG_RUNTIME_DIR), as under cron, CI or ssh, without the tool's
// variables (PELLIX_DIR, PELLIX_ENCODER_TIMEOUT, PELLIX_TEMP_PATH), in the
// C.UTF-8 locale.
QProcessEnvironment ControlledEnvironment();

struct ToolRun {
    bool finished = false; // false: the run outlived its bound and was killed
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    bool normalExit() const { return finished && exitStatus == QProcess::NormalExit; }
    // Everything about the run, for assertion messages.
    std::string describe() const;
};

struct RunOptions {
    QString workingDirectory;           // the child's current folder; empty: the test's
    QMap<QString, QString> environment; // set on top of ControlledEnvironment()
    int timeoutMs = 120000;             // bounds a hang only
};

// Runs `program` with `arguments`, standard input closed, and waits for it.
ToolRun RunProgram(const QString& program, const QStringList& arguments, const RunOptions& options = {});
// Runs `program` the way RunProgram does, with arguments given as bytes, so
// that they may hold bytes that are not valid in the locale's encoding (a
// Latin-1 file name). It runs through /bin/sh, which execs the program.
ToolRun RunProgramWithBytes(const QString& program, const QList<QByteArray>& arguments, const RunOptions& options = {});
// Starts `program` the way RunProgram does, without waiting for it.
std::unique_ptr<QProcess> StartProgram(const QString& program, const QStringList& arguments,
                                       const RunOptions& options = {});
// Waits for a program StartProgram started (killing it past the bound) and collects its run.
ToolRun FinishProgram(QProcess& process, int timeoutMs = 120000);
// Appends what the started program writes on its standard output to `seen`
// until that holds `text`; false when the program ends or the bound passes first.
bool ReadOutputUntil(QProcess& process, QByteArray* seen, const QByteArray& text, int boundMs = 60000);

// Polls `condition` every 20 ms until it holds or `boundMs` passes; returns its last value.
bool WaitUntil(const std::function<bool()>& condition, int boundMs = 60000);

// The files the tool writes into its working folder: the run log and the
// encoder's two capture files.
inline const char* kLogName = "PellixMovieConsole_Log.txt";
inline const char* kStdErrName = "StdErrorFile_Movie.txt";
inline const char* kStdOutName = "StdOutputFile_Movie.txt";
// What a job that ran the encoder leaves in its working folder, sorted.
inline const QStringList kWorkAfterEncoder = {kLogName, kStdErrName, kStdOutName};

// Names of every entry of the folder (hidden ones and folders included), sorted.
QStringList FolderEntries(const QString& folder);
// What a run left in its working folder: FolderEntries() less the tool's
// lock file, as long as that is the empty regular file it is meant to be.
inline const char* kLockName = ".PellixAnimationConsole.lock";
QStringList LeftInWorkFolder(const QString& folder);

// Whether `path` is where a run writes its movie beside `output`: the
// output's name in a private folder ".NAME.pellix-XXXXXX" in the output's
// folder, where NAME is the output's name and XXXXXX six letters or digits.
bool IsTemporaryFor(const QString& path, const QString& output);
// Whether `argument` is how the encoder is handed that movie: the output's
// name in the private folder the tool holds open, "/proc/self/fd/N/NAME".
bool IsEncoderPathFor(const QString& argument, const QString& output);
// The entries of `folder` named as such private folders, sorted.
QStringList TemporaryMoviesIn(const QString& folder);

QByteArray ReadFile(const QString& path);
// Inode number of the file, or 0 when it cannot be read.
quint64 InodeOf(const QString& path);
// Device number of the folder's file system, or 0 when it cannot be read.
quint64 DeviceOf(const QString& path);
// True while the process exists and is not a zombie.
bool ProcessAlive(qint64 pid);

std::vector<std::string> ToStd(const QStringList& list);
QStringList ToQt(const std::vector<const char*>& items);
// `format` with %1 replaced by 1, 2, ... `count`: "frame_%1.png" -> frame_1.png, frame_2.png, ...
QStringList Names(const QString& format, int count);

// The version the tool reports, as the build's project version gives it.
inline const char* kVersion = PELLIX_VERSION;

// The success and failure texts exactly as the console shows them.
inline const char* kSuccessText = "\n\nAnimation created successfully!!!\n\n";
inline const char* kFailureText = "\n\nFailed to create AVI\n\n";

} // namespace e2e
