/*
 * Takes paths apart at their last separator or dot, compares strings without regard to ASCII case,
 * and converts between narrow and wide text. The functions keep no state of their own. The narrow
 * and wide overloads accept different separators and answer differently when there is none, so
 * check both before exchanging one for the other.
 */
#include "util/plGlobals.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cctype>

namespace {

// "a.tar.gz" gives "gz". A path ending in a dot gives an empty text, as one without a dot does,
// since substr may start at the very end.
template <typename Str> Str TextAfterLastDot(const Str& path)
{
    const auto dot = path.rfind('.');
    return dot == Str::npos ? Str() : path.substr(dot + 1);
}

// The wide helpers take the last backslash as separator, and the last forward
// slash only when the path holds no backslash at all.
std::wstring::size_type WideSeparator(const std::wstring& path)
{
    const auto backslash = path.rfind(L'\\');
    return backslash != std::wstring::npos ? backslash : path.rfind(L'/');
}

// "a.tar.gz" becomes "a.tar"; a name whose only dot comes first becomes empty.
std::string CutAtLastDot(const std::string& name)
{
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

bool pxGlobals::StrCompare(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::string::size_type i = 0; i < a.size(); ++i) {
        // tolower is only defined for unsigned-char values: pass the byte as such.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool pxGlobals::StrCompare(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (std::wstring::size_type i = 0; i < a.size(); ++i) {
        // tolower takes only unsigned-char values, so codes from 256 up are compared exactly as
        // they are.
        const auto fold = [](wchar_t c) {
            const auto code = static_cast<unsigned long>(c);
            return code < 256 ? static_cast<unsigned long>(std::tolower(static_cast<int>(code))) : code;
        };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

std::string pxGlobals::GetFileExtn(const std::string& path) { return TextAfterLastDot(path); }
std::wstring pxGlobals::GetFileExtn(const std::wstring& path) { return TextAfterLastDot(path); }

// Without a separator the whole path is the name.
std::wstring pxGlobals::GetFileNameWithExtn(const std::wstring& path)
{
    const auto sep = WideSeparator(path);
    return sep == std::wstring::npos ? path : path.substr(sep + 1);
}

// Without a separator this gives an empty text, unlike the wide overload.
std::string pxGlobals::GetFileNameWithExtn(const std::string& path)
{
    auto sep = path.rfind('\\');
    if (sep == std::string::npos)
        sep = path.rfind('/');
    return sep == std::string::npos ? std::string() : path.substr(sep + 1);
}

// The separator itself is dropped: "/opt/bin/tool" gives "/opt/bin", and "/tool" gives an empty
// text.
std::wstring pxGlobals::GetPathFromFileName(const std::wstring& path)
{
    const auto sep = WideSeparator(path);
    return sep == std::wstring::npos ? path : path.substr(0, sep);
}

// Only a backslash separates here; a path without one comes back whole.
std::string pxGlobals::GetPathFromFileName(const std::string& path)
{
    const auto sep = path.rfind('\\');
    return sep == std::string::npos ? path : path.substr(0, sep);
}

// "/out/a.b.png" gives "a.b". The dot is searched for in the name alone, so one in a folder's name
// does not cut it.
std::wstring pxGlobals::GetFileNameFromFullPath(const std::wstring& path)
{
    const auto sep = WideSeparator(path);
    if (sep == std::wstring::npos)
        return std::wstring();
    const std::wstring name = path.substr(sep + 1);
    const auto dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

std::string pxGlobals::GetFileNameFromFullPath(const std::string& path)
{
    const auto sep = path.rfind('\\');
    return CutAtLastDot(sep == std::string::npos ? path : path.substr(sep + 1));
}

std::string pxGlobals::GetFilePathNameWithoutExt(const std::string& path) { return CutAtLastDot(path); }

// Keeps the low eight bits of each character: U+00E9 becomes the byte 0xE9, and U+20AC becomes
// 0xAC.
std::string pxGlobals::decodeString1(const std::wstring& text, int /*codePage*/)
{
    std::string narrow;
    narrow.reserve(text.size());
    for (wchar_t c : text)
        narrow.push_back(static_cast<char>(static_cast<unsigned long>(c) & 0xff));
    return narrow;
}

// Widens with the sign: the byte 0xE9 becomes -23, not 233. decodeString1 masks that back to 0xE9,
// so bytes survive the trip to wide text and back.
std::wstring pxGlobals::encodeString1(const std::string& text, int /*codePage*/)
{
    std::wstring wide;
    wide.reserve(text.size());
    for (char c : text)
        wide.push_back(static_cast<wchar_t>(static_cast<signed char>(c)));
    return wide;
}

// Qt needs a QCoreApplication object to exist before it can tell the executable's path.
std::wstring pxGlobals::GetAppPath() { return GetPathFromFileName(ToWide(QCoreApplication::applicationFilePath())); }

// QFileInfo follows links, so a link to a file counts, while a folder or a link that leads nowhere
// does not.
bool pxGlobals::IsFileExist(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}
