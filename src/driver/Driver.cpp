#include "driver/Driver.h"

#include "driver/CommandLine.h"
#include "driver/StartupRuntimeFolder.h"
#include "driver/Usage.h"
#include "driver/WorkingFolderCheck.h"
#include "movie/Progress.h"
#include "util/CleanTrails.h"
#include "util/FolderLock.h"
#include "util/StopSignals.h"
#include "util/Version.h"
#include "util/plUtils.h"

#include <QApplication>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>

char g_sVersion[20] = PELLIX_VERSION;
const char* g_sPellixTempPath = nullptr;
bool g_bPellixImages = false;

// Constructed in this order, destroyed in reverse after main returns. The
// tool's own tests of extensions use the one table in util/ImageFormats.
std::wstring sJpg = L"jpg";
std::wstring sJpeg = L"jpeg";
std::wstring sGif = L"gif";
std::wstring sPng = L"png";
std::wstring sTiff = L"tiff";
std::wstring sTif = L"tif";
std::wstring sBmp = L"bmp";
p3dAviCreator AviCreator;

namespace {

const std::string kTool = "PellixAnimationConsole::";

void Log(const std::string& message) { plUtils::LogMsg(kTool + message, false); }

// One line on standard error for a failed run.
void TellUser(const QString& line)
{
    std::fprintf(stderr, "PellixAnimationConsole: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// A word on standard error and in the log about the command line; the run goes on.
void Warn(const std::string& text)
{
    Log("ParseCommandLineForAVI:" + text);
    TellUser(QString::fromStdString(text));
}

// Names what of the command line the job will not use: arguments no option
// took, and options the output type does not read.
void WarnOfUnusedArguments(const commandline::Options& options)
{
    for (const std::string& arguments : options.unused)
        Warn(commandline::UnusedArgumentsText(arguments));
    for (const std::string& text : commandline::IgnoredOptionTexts(options))
        Warn(text);
}

// Why, and where the run log is.
void TellFailure(const QString& reason)
{
    const QString where = plUtils::m_Logfile.is_open()
        ? "the run log is " + QString::fromStdString(plUtils::m_sLogFileName)
        : "no run log could be written in " + WorkingFolder();
    TellUser(reason + " (" + where + ")");
}

// A run refused before it wrote anything, the run log included.
void RefuseBeforeStart(const QString& reason)
{
    std::puts("\n\nFailed to create AVI\n");
    TellUser(reason + ". Nothing was written.");
}

void PrintHelp(std::initializer_list<const char*> lines)
{
    for (const char* line : lines)
        std::puts(line);
}

// The help text asked for by "/gif" or "/avi" in the first argument; false when none is.
bool AnswerHelpRequest(console::HelpText help)
{
    switch (help) {
    case console::HelpText::Gif:
        PrintHelp({"\nUsage:", "Executable InputFolder OutputFile <-FR value> ", "FR - Frame Rate\n"});
        return true;
    case console::HelpText::Avi:
        PrintHelp({"\nUsage:", "Executable InputFolder OutputFile <-FR value> <-S value> ", "FR - Frame Rate",
                   "S  - Size  value is percentage"});
        return true;
    case console::HelpText::None: break;
    }
    return false;
}

// A run that must not write in its working folder ends before it starts,
// with the help asked for or as refused.
int RefuseTheRun(const commandline::Request& request, const QString& reason)
{
    if (!AnswerHelpRequest(request.help))
        RefuseBeforeStart(reason);
    return 1;
}

// The line that records the command line: every argument, each followed by a blank.
std::string ArgumentsLine(const commandline::Request& request)
{
    std::string line = "Args-> ";
    for (const std::string& argument : request.arguments)
        line += argument + " ";
    return line;
}

} // namespace

QString WorkingFolder() { return QString::fromUtf8(g_sPellixTempPath ? g_sPellixTempPath : ""); }

void SelectHeadlessPlatformIfNeeded()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void WriteAppVersionIntoLogFile()
{
    plUtils::LogMsg("PellixAnimationConsole: Version: " + std::string(g_sVersion), false);
    plUtils::LogMsg("PellixAnimationConsole: Linux64 Application", false);
}

encoder::Settings ResolveEncoderSettings()
{
    encoder::Settings settings;
    // On Linux Qt takes the executable's path from /proc/self/exe, where every
    // link (bin/PellixAnimationConsole to lib/...) is already followed.
    settings.toolFolder = QCoreApplication::applicationDirPath();
    if (qEnvironmentVariableIsSet("PELLIX_DIR"))
        settings.pellixDir = QString::fromUtf8(qgetenv("PELLIX_DIR"));
    settings.probeOnPath = QStandardPaths::findExecutable("ffprobe");
    const QByteArray limit = qgetenv("PELLIX_ENCODER_TIMEOUT");
    const bool limitSet = qEnvironmentVariableIsSet("PELLIX_ENCODER_TIMEOUT");
    settings.limitMs = encoder::EncoderTimeoutMs(limitSet ? limit.constData() : nullptr, &settings.limitValid);
    settings.stopSignal = stopsignals::Received;
    return settings;
}

std::unique_ptr<QApplication> CreateApplication(int& argc, char** argv)
{
    SelectHeadlessPlatformIfNeeded();
    const StartupRuntimeFolder runtimeFolder;
    return std::make_unique<QApplication>(argc, argv);
}

int PellixMain(int& argc, char** argv)
{
    const std::unique_ptr<QApplication> application = CreateApplication(argc, argv);
    const commandline::Request request = commandline::Parse(argc, argv);
    if (console::AnswerRequest(request.kind))
        return 0;

    const QString unreadable = commandline::UnreadablePathsText(request.paths);
    if (!unreadable.isEmpty()) {
        RefuseBeforeStart(unreadable);
        return 1;
    }

    g_sPellixTempPath = request.workFolderText;
    // Nothing is written in a folder where another user could plant links.
    const QString unfitFolder = workfolder::ProblemOf(WorkingFolder());
    if (!unfitFolder.isEmpty())
        return RefuseTheRun(request, unfitFolder);

    // From here on a stop signal ends the run cleanly instead of at once.
    stopsignals::Install();
    const QByteArray logPath = (request.workFolder() + "/PellixMovieConsole_Log.txt").toUtf8();
    plUtils::InitLog(logPath.toStdString(), true);
    if (!plUtils::m_sLogRefusal.empty())
        return RefuseTheRun(request, QString::fromStdString(plUtils::m_sLogRefusal));
    WriteAppVersionIntoLogFile();
    Log(ArgumentsLine(request));

    // Taken right before the job and held to the end of the process, so that
    // the final sweep of this run is covered too.
    fsutil::FolderLock lock;
    const fsutil::FolderLock::State lockState = lock.Acquire(WorkingFolder());
    const bool created = CreateMovie(request, lock, lockState);
    AviCreator.m_ProgressLine.Clear();
    // Another run working in the same folder must not lose its files to this sweep.
    if (lockState == fsutil::FolderLock::State::InUse)
        Log("CleanTrails:skipped, the working folder is in use by another run");
    else
        CleanTrails(WorkingFolder());
    if (created) {
        std::puts("\n\nAnimation created successfully!!!\n");
        if (progress::ToTerminal())
            TellUser(AviCreator.m_sMadeSummary);
    }
    // A stop that comes once the movie is in place changes nothing: the run
    // made its movie and ends as a success.
    if (const int stop = stopsignals::Received()) {
        if (!created) {
            Log(std::string("stopped by ") + stopsignals::NameOf(stop));
            Log("End");
            lock.Release();
            stopsignals::EndBy(stop);
        }
        Log(std::string(stopsignals::NameOf(stop)) + " came after the movie was in place, the run ends as a success");
    }
    Log("End");
    return console::RunExitStatus(created, qgetenv("PELLIX_EXIT_STATUS").constData());
}

bool CreateMovie(int argc, char** argv)
{
    const commandline::Request request = commandline::Parse(argc, argv);
    fsutil::FolderLock lock;
    return CreateMovie(request, lock, lock.Acquire(request.workFolder()));
}

bool CreateMovie(const commandline::Request& request, const fsutil::FolderLock& lock,
                 fsutil::FolderLock::State lockState)
{
    if (AnswerHelpRequest(request.help))
        return false;
    if (!request.job)
        return false;

    Log("CreateMovie():Start");
    Log("CreateMovie():Output is AVI ");
    if (!ParseCommandLineForAVI(*request.job)) {
        Log("CreateMovie():ParseCommandLine failed ");
        return false;
    }
    if (lockState == fsutil::FolderLock::State::InUse || lockState == fsutil::FolderLock::State::Refused) {
        const std::string reason = lockState == fsutil::FolderLock::State::InUse
            ? "the working folder is in use by another run: " + request.workFolder().toStdString()
            : lock.refusal().toStdString();
        Log("CreateMovie():" + reason);
        Log("CreateMovie():AVI creation failed");
        std::puts("\n\nFailed to create AVI\n");
        TellFailure(QString::fromStdString(reason));
        return false;
    }
    Log(g_bPellixImages ? "CreateMovie():Create Movie from Images created by Pellix"
                        : "CreateMovie():Make Movie from External Images");
    AviCreator.m_sWorkingFolder = request.workFolder();
    AviCreator.m_Settings = ResolveEncoderSettings();
    if (AviCreator.CreateAVI()) {
        Log("CreateMovie():AVI is created");
        Log("CreateMovie():GdiplusShutdown completed");
        return true;
    }
    Log("CreateMovie():AVI creation failed");
    AviCreator.m_ProgressLine.Clear();
    std::puts("\n\nFailed to create AVI\n");
    TellFailure(AviCreator.m_sFailureReason.isEmpty() ? QString("the job failed") : AviCreator.m_sFailureReason);
    return false;
}

bool ParseCommandLineForAVI(int argc, char** argv)
{
    const commandline::Request request = commandline::Parse(argc, argv);
    return request.job && ParseCommandLineForAVI(*request.job);
}

bool ParseCommandLineForAVI(const commandline::Parsed& parsed)
{
    Log("ParseCommandLineForAVI:Start");
    const std::string problem = commandline::ParseProblemText(parsed);
    if (!problem.empty()) {
        Log("ParseCommandLineForAVI:" + problem);
        TellFailure(QString::fromStdString(problem));
        return false;
    }
    const commandline::Options& options = std::get<commandline::Options>(parsed);
    WarnOfUnusedArguments(options);
    AviCreator.m_sInputFolder = options.inputFolder;
    AviCreator.m_sOutputFile = options.outputFile;
    AviCreator.m_nFrameRate = options.frameRate;
    AviCreator.m_fScaleFactor = options.scaleFactor;
    AviCreator.m_nImageWidth = options.imageWidth;
    AviCreator.m_nImageHeight = options.imageHeight;
    AviCreator.m_bPellixImages = g_bPellixImages = options.pellixImages;
    Log("ParseCommandLineForAVI:End");
    return true;
}
