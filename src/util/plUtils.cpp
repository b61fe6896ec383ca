#include "util/plUtils.h"

#include "util/OwnFile.h"
#include "util/plGlobals.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

std::string plUtils::m_sLogFileName;
std::ofstream plUtils::m_Logfile;
std::string plUtils::m_sOmbrelTmpDir;
std::string plUtils::m_sLogRefusal;

namespace {

std::tm LocalTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    return parts;
}

// The log is opened as the tool's own file (never through a link, only a
// regular file, never waiting on a FIFO); the stream then opens that very
// file through its descriptor's path.
void OpenForAppend(std::ofstream& stream, const std::string& path)
{
    const fsutil::OwnFile log = fsutil::OwnFile::Open(QByteArray::fromStdString(path), fsutil::OwnFile::Access::Append);
    plUtils::m_sLogRefusal = log.refusal().toStdString();
    if (log.isOpen())
        stream.open(log.path().toStdString(), std::ios::out | std::ios::app);
    if (stream.is_open())
        stream.clear();
    else
        stream.setstate(std::ios::failbit);
}

// The folder part of a full log path, as a folder text with a trailing "/".
std::string LogFolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return "./";
    std::string folder = path.substr(0, slash);
    if (slash + 1 < path.size())
        folder += '/';
    return folder;
}

// The per-run folder mode needs a base folder even where none of the usual
// variables is set; the system's temporary folder serves then.
std::string PerRunBaseFolder()
{
    if (const char* base = plUtils::GetPellixTempPath())
        return base;
    std::error_code error;
    const auto temp = std::filesystem::temp_directory_path(error);
    return error ? std::string("/tmp") : temp.string();
}

} // namespace

bool plUtils::InitLog(std::string path, bool fullPath)
{
    if (fullPath) {
        m_sOmbrelTmpDir = LogFolderOf(path);
        m_sLogFileName = path;
    } else {
        m_sOmbrelTmpDir = GetOmbrelTempDir(PerRunBaseFolder());
        std::error_code ignored;
        std::filesystem::create_directories(m_sOmbrelTmpDir, ignored);
        m_sLogFileName = m_sOmbrelTmpDir + "/" + path;
    }
    m_sLogRefusal.clear();
    // Anything under the log's name, a link or a FIFO included, is looked at
    // now, so that the caller learns at once when it cannot be the log.
    struct stat info;
    if (::lstat(m_sLogFileName.c_str(), &info) == 0)
        OpenForAppend(m_Logfile, m_sLogFileName);
    return true;
}

void plUtils::LogMsg(std::string message, bool close)
{
    if (!m_Logfile.is_open())
        OpenForAppend(m_Logfile, m_sLogFileName);
    // Each line reaches the file as it is written, so that a crash or a kill
    // keeps the log up to its last line.
    m_Logfile << FormatLogLine(LocalTimeNow(), message) << std::flush;
    if (close) {
        m_Logfile.close();
        if (m_Logfile.fail())
            m_Logfile.setstate(std::ios::failbit);
    }
}

std::string plUtils::FormatLogLine(const std::tm& t, const std::string& message)
{
    return "[" + std::to_string(t.tm_hour) + ":" + std::to_string(t.tm_min) + ":" + std::to_string(t.tm_sec) + ", "
        + std::to_string(t.tm_mday) + "-" + std::to_string(t.tm_mon + 1) + "-" + std::to_string(t.tm_year + 1900) + "] "
        + message + "\n";
}

const char* plUtils::GetPellixTempPath()
{
    if (const char* pellix = std::getenv("PELLIX_TEMP_PATH")) {
        ::mkdir(pellix, 0777);
        return pellix;
    }
    for (const char* name : {"USERPROFILE", "TEMP", "TMP"}) {
        if (const char* value = std::getenv(name))
            return value;
    }
    return nullptr;
}

std::string plUtils::GetOmbrelTempDir(std::string base)
{
    const std::tm t = LocalTimeNow();
    return base + "/Ombrel-" + Integer2String(t.tm_year + 1900) + "-" + Integer2String(t.tm_mon + 1) + "-"
        + Integer2String(t.tm_mday) + "-" + Integer2String(t.tm_hour) + "-" + Integer2String(t.tm_min) + "-"
        + Integer2String(t.tm_sec);
}

std::string plUtils::Integer2String(int value) { return std::to_string(value); }

bool plUtils::StrCompare(const std::string& a, const std::string& b) { return pxGlobals::StrCompare(a, b); }

std::string plUtils::GetFileExt(const std::string& path) { return pxGlobals::GetFileExtn(path); }

std::string plUtils::GetFileNameWithExtn(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string plUtils::GetFileNameFromFullPath(const std::string& path)
{
    const std::string name = GetFileNameWithExtn(path);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string plUtils::GetPathFromFileName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

bool plUtils::IsFileAvailable(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

std::string plUtils::ToNarrow(const wchar_t* text, char fallback, const std::locale& locale)
{
    const auto& facet = std::use_facet<std::ctype<wchar_t>>(locale);
    std::string narrow;
    for (; *text; ++text)
        narrow.push_back(facet.narrow(*text, fallback));
    return narrow;
}
