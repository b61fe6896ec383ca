#include "driver/Driver.h"

#include "driver/StartupRuntimeFolder.h"
#include "driver/Usage.h"
#include "movie/Progress.h"
#include "util/FolderEntries.h"
#include "util/FolderLock.h"
#include "util/plGlobals.h"
#include "util/plUtils.h"

#include <QApplication>
#include <QFile>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <strings.h>

char g_sVersion[20] = "3.0.224.208";
const char* g_sPellixTempPath = nullptr;
bool g_bPellixImages = false;

// Constructed in this order, destroyed in reverse after main returns.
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

// Held from the start of the job to the end of the process, so that the final
// sweep of this run is covered too.
FolderLock s_workFolderLock;

void Log(const std::string& message) { plUtils::LogMsg(kTool + message, false); }

// Decimal integer as strtol reads it, kept to its low 32 bits.
int ReadInteger(const char* text)
{
    return static_cast<int>(static_cast<std::uint32_t>(std::strtol(text, nullptr, 10)));
}

// Floating-point number as strtod reads it (numeric locale included), narrowed to single precision.
float ReadFloat(const char* text)
{
    const double value = std::strtod(text, nullptr);
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX)
        return value > 0 ? HUGE_VALF : -HUGE_VALF;
    return static_cast<float>(value);
}

bool Contains(const char* argument, const char* name) { return std::strstr(argument, name) != nullptr; }

void PrintHelp(std::initializer_list<const char*> lines)
{
    for (const char* line : lines)
        std::puts(line);
}

bool HasProtectedImageExtension(const QString& name)
{
    static const QStringList kept = {QString::fromStdWString(sJpg), QString::fromStdWString(sTif),
                                     QString::fromStdWString(sBmp), QString::fromStdWString(sPng),
                                     QString::fromStdWString(sGif)};
    const QStringRef extension = name.midRef(name.lastIndexOf('.') + 1);
    return std::any_of(kept.begin(), kept.end(), [&extension](const QString& keptExtension) {
        return extension.compare(keptExtension, Qt::CaseInsensitive) == 0;
    });
}

// The same test on a name's raw bytes, for the sweep to pass over most names
// without decoding them; the five extensions are ASCII.
bool HasProtectedImageExtension(const char* rawName)
{
    const char* dot = std::strrchr(rawName, '.');
    if (!dot)
        return false;
    for (const char* kept : {"jpg", "tif", "bmp", "png", "gif"}) {
        if (strcasecmp(dot + 1, kept) == 0)
            return true;
    }
    return false;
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

std::unique_ptr<QApplication> CreateApplication(int& argc, char** argv)
{
    SelectHeadlessPlatformIfNeeded();
    const StartupRuntimeFolder runtimeFolder;
    return std::make_unique<QApplication>(argc, argv);
}

int PellixMain(int& argc, char** argv)
{
    const std::unique_ptr<QApplication> application = CreateApplication(argc, argv);
    if (AnswerRequest(RequestOf(argc, argv)))
        return 0;

    g_sPellixTempPath = argv[1];
    const QByteArray logPath = (QString::fromUtf8(argv[1]) + "/PellixMovieConsole_Log.txt").toUtf8();
    plUtils::InitLog(logPath.toStdString(), true);
    WriteAppVersionIntoLogFile();

    std::string arguments = "Args-> ";
    for (int i = 0; i < argc; ++i)
        arguments += std::string(argv[i]) + " ";
    Log(arguments);

    const bool created = CreateMovie(argc, argv);
    progress::Line::Instance().Clear();
    // Another run working in the same folder must not lose its files to this sweep.
    if (s_workFolderLock.Acquire(WorkingFolder()) == FolderLock::State::InUse)
        Log("CleanTrails:skipped, the working folder is in use by another run");
    else
        CleanTrails(WorkingFolder());
    if (created)
        std::puts("\n\nAnimation created successfully!!!\n");
    Log("End");
    return 1;
}

bool CreateMovie(int argc, char** argv)
{
    if (Contains(argv[1], "/gif")) {
        PrintHelp({"\nUsage:", "Executable InputFolder OutputFile <-FR value> ", "FR - Frame Rate\n"});
        return false;
    }
    if (Contains(argv[1], "/avi")) {
        PrintHelp({"\nUsage:", "Executable InputFolder OutputFile <-FR value> <-S value> ", "FR - Frame Rate",
                   "S  - Size  value is percentage"});
        return false;
    }
    if (argc == 2)
        return false;

    Log("CreateMovie():Start");
    Log("CreateMovie():Output is AVI ");
    if (!ParseCommandLineForAVI(argc, argv)) {
        Log("CreateMovie():ParseCommandLine failed ");
        return false;
    }
    if (s_workFolderLock.Acquire(WorkingFolder()) == FolderLock::State::InUse) {
        Log("CreateMovie():the working folder is in use by another run: " + std::string(g_sPellixTempPath));
        Log("CreateMovie():AVI creation failed");
        std::puts("\n\nFailed to create AVI\n");
        return false;
    }
    Log(g_bPellixImages ? "CreateMovie():Create Movie from Images created by Pellix"
                        : "CreateMovie():Make Movie from External Images");
    if (AviCreator.CreateAVI()) {
        Log("CreateMovie():AVI is created");
        Log("CreateMovie():GdiplusShutdown completed");
        return true;
    }
    Log("CreateMovie():AVI creation failed");
    progress::Line::Instance().Clear();
    std::puts("\n\nFailed to create AVI\n");
    return false;
}

bool ParseCommandLineForAVI(int argc, char** argv)
{
    Log("ParseCommandLineForAVI:Start");
    AviCreator.m_sInputFolder = QString::fromUtf8(argv[2]);
    AviCreator.m_sOutputFile = argc > 3 ? QString::fromUtf8(argv[3]) : QString();

    // Every test runs on every argument from the fourth on; values are tested too.
    const auto valuesMissing = [&](int position, int needed, const char* option) {
        if (position + needed < argc)
            return false;
        Log(std::string("ParseCommandLineForAVI:option ") + option + " is missing its value"
            + (needed > 1 ? "s" : ""));
        return true;
    };
    for (int i = 4; i < argc; ++i) {
        const char* argument = argv[i];
        if (Contains(argument, "-PELLIX_IMAGES")) {
            if (valuesMissing(i, 1, "-PELLIX_IMAGES"))
                return false;
            g_bPellixImages = ReadInteger(argv[i + 1]) != 0;
        }
        if (Contains(argument, "-FR") || Contains(argument, "-fr")) {
            if (valuesMissing(i, 1, Contains(argument, "-FR") ? "-FR" : "-fr"))
                return false;
            AviCreator.m_nFrameRate = ReadInteger(argv[i + 1]);
        }
        if (Contains(argument, "-SF") || Contains(argument, "-sf")) {
            if (valuesMissing(i, 1, Contains(argument, "-SF") ? "-SF" : "-sf"))
                return false;
            AviCreator.m_fScaleFactor = ReadFloat(argv[i + 1]);
        }
        if (Contains(argument, "-IMG_DIM") || Contains(argument, "-img-dim")) {
            if (valuesMissing(i, 2, Contains(argument, "-IMG_DIM") ? "-IMG_DIM" : "-img-dim"))
                return false;
            AviCreator.m_nImageWidth = ReadInteger(argv[i + 1]);
            AviCreator.m_nImageHeight = ReadInteger(argv[i + 2]);
        }
    }
    Log("ParseCommandLineForAVI:End");
    return true;
}

bool IsSweptName(const QString& name)
{
    // The names a QDir listing with "*.*" and without hidden entries would show.
    if (name.startsWith('.') || !name.contains('.'))
        return false;
    return !HasProtectedImageExtension(name) && name.contains("pltImg", Qt::CaseInsensitive);
}

bool CleanTrails(QString folder)
{
    Log("CleanTrails:Start");
    // Removal order does not matter, so the folder is read unsorted: the sweep
    // costs one pass over the names even for folders of many thousand frames.
    // Names without the marker's letters are passed over before being decoded.
    fsutil::ForEachEntryName(folder, [&folder](const char* rawName) {
        if (!strcasestr(rawName, "pltimg") || HasProtectedImageExtension(rawName))
            return;
        const QString name = QFile::decodeName(rawName);
        if (!IsSweptName(name))
            return;
        const QString path = folder + "/" + name;
        if (fsutil::IsPlainFile(path))
            QFile::remove(path);
    });
    Log("CleanTrails:End");
    return true;
}
