#pragma once

#include <QString>
#include <string>

// Stateless path and string helpers. Narrow strings hold bytes (UTF-8 when they
// come from a QString); wide strings hold one code point per element. Part of
// the tool's documented interface: the job itself calls only GetFileExtn and
// IsFileExist; the rest is kept for that interface and its tests. StrCompare
// folds letter case by the process's locale; the tool's own decisions on
// extensions fold with ImageFormats (A-Z only).
class pxGlobals {
public:
    pxGlobals() {}
    ~pxGlobals() {}

    static bool StrCompare(const std::string& a, const std::string& b);
    static bool StrCompare(const std::wstring& a, const std::wstring& b);

    static std::string GetFileExtn(const std::string& path);
    static std::wstring GetFileExtn(const std::wstring& path);

    static std::wstring GetFileNameWithExtn(const std::wstring& path);
    static std::string GetFileNameWithExtn(const std::string& path);

    static std::wstring GetPathFromFileName(const std::wstring& path);
    static std::string GetPathFromFileName(const std::string& path);

    static std::wstring GetFileNameFromFullPath(const std::wstring& path);
    static std::string GetFileNameFromFullPath(const std::string& path);

    static std::string GetFilePathNameWithoutExt(const std::string& path);

    static std::string decodeString1(const std::wstring& text, int codePage);
    static std::wstring encodeString1(const std::string& text, int codePage);

    static std::wstring GetAppPath();
    static bool IsFileExist(const QString& path);

    // QString <-> wide string by UCS-4 conversion.
    static std::wstring ToWide(const QString& text) { return text.toStdWString(); }
    static QString FromWide(const std::wstring& text) { return QString::fromStdWString(text); }
};
