#pragma once

#include <ctime>
#include <fstream>
#include <locale>
#include <string>

// The run log (one plain-text file, one time-stamped line per step), the
// temporary folders it may live in, and a few narrow file-name helpers. The
// job uses the log; the file-name helpers are kept for the documented
// interface and its tests.
class plUtils {
public:
    plUtils() {}
    ~plUtils() {}

    static bool InitLog(std::string path, bool fullPath);
    static void LogMsg(std::string message, bool close);

    static const char* GetPellixTempPath();
    static std::string GetOmbrelTempDir(std::string base);
    static std::string Integer2String(int value);

    // "[h:m:s, d-m-yyyy] message\n", numbers without padding.
    static std::string FormatLogLine(const std::tm& localTime, const std::string& message);

    static bool StrCompare(const std::string& a, const std::string& b);
    static std::string GetFileExt(const std::string& path);
    static std::string GetFileNameFromFullPath(const std::string& path);
    static std::string GetFileNameWithExtn(const std::string& path);
    static std::string GetPathFromFileName(const std::string& path);
    static bool IsFileAvailable(const std::string& path);
    static std::string ToNarrow(const wchar_t* text, char fallback, const std::locale& locale);

    static std::string m_sLogFileName;
    static std::ofstream m_Logfile;
    static std::string m_sOmbrelTmpDir;
    // Set when the entry under the log's name is no regular file (a link, a
    // FIFO, a folder): what it is. The log is never written then.
    static std::string m_sLogRefusal;
};
