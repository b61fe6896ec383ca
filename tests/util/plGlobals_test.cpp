/*
 * Pins the exact results of the string, path and file helpers with tables of inputs. Where the
 * narrow and wide variants agree, one ASCII table drives both through Wide(); where they differ,
 * each has its own table, so a change to one variant cannot slip by as a match with the other. The
 * last two tests use the running executable and real files in a temporary folder.
 */
#include "util/plGlobals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies each char into one wchar_t, which is right for ASCII alone; no character set is applied.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// ---------------------------------------------------------------------------
// Extensions: the text after the last dot of the whole string, case kept.
// Both variants must agree.

struct ExtnCase {
    const char* path;
    const char* extension;
};

TEST(pxGlobalsGetFileExtn, NarrowAndWideTakeTheTextAfterTheLastDot)
{
    // Slashes play no part: in "/data/run.old/frames" the last dot is in the folder name, so the
    // result is "old/frames". A trailing dot and no dot both give an empty text, so the caller
    // cannot tell them apart.
    const std::vector<ExtnCase> cases = {
        {"/data/in/frame_001.png", "png"},
        {"/data/in/frame_001.TIF", "TIF"},
        {"archive.tar.gz", "gz"},
        {"movie.", ""},
        {"/data/run.old/frames", "old/frames"},
        {"/data/in/frame", ""},
        {"", ""},
        {".hidden", "hidden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(pxGlobals::GetFileExtn(std::string(c.path)), c.extension);
        EXPECT_EQ(pxGlobals::GetFileExtn(Wide(c.path)), Wide(c.extension));
    }
}

// ---------------------------------------------------------------------------
// Case-blind equality, narrow and wide.

struct CompareCase {
    const char* a;
    const char* b;
    bool equal;
};

TEST(pxGlobalsStrCompare, NarrowAndWideIgnoreAsciiCaseOnly)
{
    // "tif" and "tiff" are tried in both orders, to catch a comparison that stops at the end of
    // the shorter text. The space in "avI " counts, as nothing is trimmed.
    const std::vector<CompareCase> cases = {
        {"TIF", "tif", true},  {"tif", "TIF", true},   {"tif", "tiff", false}, {"tiff", "tif", false},
        {"", "", true},        {"", "a", false},       {"gif", "gif", true},   {"GiF", "gIf", true},
        {"gif", "gof", false}, {"avi", "avI ", false}, {"mp4", "MP4", true},   {"a-1", "A-1", true},
        {"a_1", "a-1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(pxGlobals::StrCompare(std::string(c.a), std::string(c.b)), c.equal);
        EXPECT_EQ(pxGlobals::StrCompare(Wide(c.a), Wide(c.b)), c.equal);
    }
}

TEST(pxGlobalsStrCompare, WideCodesAbove255NeverFoldOntoAscii)
{
    // U+0141 shares its low byte with "A"; it must not compare equal to "a".
    EXPECT_FALSE(pxGlobals::StrCompare(std::wstring(L"\u0141"), std::wstring(L"a")));
    EXPECT_FALSE(pxGlobals::StrCompare(std::wstring(L"\u0141"), std::wstring(L"A")));
    // These two are the upper and lower case of one letter, yet they stay different because
    // folding stops at ASCII.
    EXPECT_FALSE(pxGlobals::StrCompare(std::wstring(L"\u0100"), std::wstring(L"\u0101")));
    // Identical wide characters still match, while the "x" beside them is folded.
    EXPECT_TRUE(pxGlobals::StrCompare(std::wstring(L"x\u0141"), std::wstring(L"X\u0141")));
}

// ---------------------------------------------------------------------------
// File names and folders. The wide helpers take the last backslash as the
// separator, and the last forward slash only when there is no backslash.

struct WideCase {
    const wchar_t* input;
    const wchar_t* expected;
};

struct NarrowCase {
    const char* input;
    const char* expected;
};

TEST(pxGlobalsPaths, WideFileNameWithExtn)
{
    // A name without any separator comes back whole, and a path that ends in a separator gives an
    // empty name. In "C:\img/a.png" the backslash wins although a slash follows it, which leaves
    // "img/a.png".
    const std::vector<WideCase> cases = {
        {L"/data/in/frame_120.png", L"frame_120.png"},
        {L"frame_120.png", L"frame_120.png"},
        {L"C:\\img/a.png", L"img/a.png"},
        {L"C:\\img\\a.png", L"a.png"},
        {L"/data/in/", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.input).toStdString());
        EXPECT_EQ(pxGlobals::GetFileNameWithExtn(std::wstring(c.input)), c.expected);
    }
}

// Here a bare "frame_120.png" gives an empty text, where the wide variant returns the name itself.
// Code that switches between the variants must allow for this.
TEST(pxGlobalsPaths, NarrowFileNameWithExtnIsEmptyWithoutSeparator)
{
    const std::vector<NarrowCase> cases = {
        {"/data/in/frame_120.png", "frame_120.png"},
        {"frame_120.png", ""},
        {"C:\\img/a.png", "img/a.png"},
        {"C:\\img\\a.png", "a.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(pxGlobals::GetFileNameWithExtn(std::string(c.input)), c.expected);
    }
}

TEST(pxGlobalsPaths, WideFileNameFromFullPathCutsAtTheLastDot)
{
    // "/a/b.c.png" is first cut after the last slash to "b.c.png", then at the last dot to "b.c".
    // Without a separator the result is empty, even for "frame_120.png".
    const std::vector<WideCase> cases = {
        {L"/a/b.c.png", L"b.c"}, {L"frame_120.png", L""},  {L"/a/frame", L"frame"},
        {L"C:\\x\\y.png", L"y"}, {L"C:\\x/y.png", L"x/y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.input).toStdString());
        EXPECT_EQ(pxGlobals::GetFileNameFromFullPath(std::wstring(c.input)), c.expected);
    }
}

TEST(pxGlobalsPaths, NarrowFileNameFromFullPathKnowsOnlyTheBackslash)
{
    // Without a backslash the text is kept from its start and loses just its extension, so
    // "/a/b.png" gives "/a/b", folder included.
    const std::vector<NarrowCase> cases = {
        {"C:\\x\\b.c.png", "b.c"},
        {"frame.png", "frame"},
        {"frame", "frame"},
        {"/a/b.png", "/a/b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(pxGlobals::GetFileNameFromFullPath(std::string(c.input)), c.expected);
    }
}

TEST(pxGlobalsPaths, WidePathFromFileName)
{
    // The separator itself is dropped. "C:\tool/bin/app" is cut at its one backslash and leaves
    // "C:", and "/app" leaves an empty text, not "/".
    const std::vector<WideCase> cases = {
        {L"/opt/tool/bin/app", L"/opt/tool/bin"},
        {L"C:\\tool\\app", L"C:\\tool"},
        {L"C:\\tool/bin/app", L"C:"},
        {L"/app", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.input).toStdString());
        EXPECT_EQ(pxGlobals::GetPathFromFileName(std::wstring(c.input)), c.expected);
    }
}

TEST(pxGlobalsPaths, NarrowPathFromFileNameKnowsOnlyTheBackslash)
{
    // With no backslash to cut at, the input comes back unchanged, so "/opt/tool/app" still ends
    // in its file name.
    const std::vector<NarrowCase> cases = {
        {"C:\\tool\\app", "C:\\tool"},
        {"/opt/tool/app", "/opt/tool/app"},
        {"app", "app"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(pxGlobals::GetPathFromFileName(std::string(c.input)), c.expected);
    }
}

TEST(pxGlobalsPaths, FilePathNameWithoutExt)
{
    // The cut is at the last dot wherever it stands: "/out.d/movie" has it in the folder name and
    // becomes "/out". A text without a dot is returned whole.
    const std::vector<NarrowCase> cases = {
        {"/out/movie.avi", "/out/movie"},
        {"/out.d/movie", "/out"},
        {"archive.tar.gz", "archive.tar"},
        {"movie", "movie"},
        {"movie.", "movie"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(pxGlobals::GetFilePathNameWithoutExt(std::string(c.input)), c.expected);
    }
}

// ---------------------------------------------------------------------------
// One byte per character, in both directions; the code page has no effect.

TEST(pxGlobalsConversion, DecodeKeepsTheLowByteOfEachCharacter)
{
    // U+0141 is reduced to 0x41, which is "A". 0x1F600 ends in a zero byte, so its expected value
    // is built as a string of length 1; a plain literal would be read as empty.
    const struct {
        std::wstring wide;
        std::string narrow;
    } cases[] = {
        {L"png", "png"},
        {L"", ""},
        {L"\u00e9", "\xe9"},
        {L"\u0141", "A"},
        {std::wstring(1, static_cast<wchar_t>(0x1F600)), std::string(1, '\0')},
    };
    for (const auto& c : cases) {
        for (int codePage : {1252, 0, 65001}) {
            const std::string narrow = pxGlobals::decodeString1(c.wide, codePage);
            // Comparing sizes shows that a zero byte counts as a character and does not end the
            // text.
            EXPECT_EQ(narrow.size(), c.wide.size());
            EXPECT_EQ(narrow, c.narrow);
        }
    }
}

TEST(pxGlobalsConversion, EncodeReadsEachByteAsSigned)
{
    EXPECT_EQ(pxGlobals::encodeString1("png", 1252), L"png");
    EXPECT_EQ(pxGlobals::encodeString1("", 1252), L"");
    const std::wstring high = pxGlobals::encodeString1("\xe9", 0);
    ASSERT_EQ(high.size(), 1u);
    // The byte 0xE9 is 233, and read as signed it is 233 - 256 = -23. The wide value is therefore
    // not U+00E9, but its low byte is still 0xE9.
    EXPECT_EQ(static_cast<long>(high[0]), -23);
}

// ---------------------------------------------------------------------------
// The executable's folder and file existence.

TEST(pxGlobalsGetAppPath, IsTheFolderOfThisTestExecutable)
{
    const QString folder = pxGlobals::FromWide(pxGlobals::GetAppPath());
    const QFileInfo executable(QCoreApplication::applicationFilePath());
    EXPECT_EQ(folder, executable.absolutePath());
    // The folder has no slash at its end, so a caller must add one before a file name, as the next
    // check does.
    EXPECT_FALSE(folder.endsWith('/'));
    EXPECT_TRUE(QFileInfo::exists(folder + "/" + executable.fileName()));
}

TEST(pxGlobalsIsFileExist, OnlyRegularFilesAndLinksToThemCount)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString root = temp.path();
    {
        // The inner block closes the file, so its byte is written before the checks.
        QFile file(root + "/frame.png");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement. An empty file must count as existing.
    ASSERT_TRUE(QFile(root + "/empty.png").open(QIODevice::WriteOnly));
    ASSERT_TRUE(QDir(root).mkdir("folder"));
    ASSERT_TRUE(QFile::link(root + "/frame.png", root + "/link-to-file"));
    ASSERT_TRUE(QFile::link(root + "/folder", root + "/link-to-folder"));
    // The link's target does not exist; making a link does not require it.
    ASSERT_TRUE(QFile::link(root + "/gone", root + "/dangling"));

    // Links are judged by what they lead to: one to a file counts, while one to a folder or to
    // nothing does not. Each name starts with a slash because it is appended directly to the root.
    const struct {
        const char* name;
        bool exists;
    } cases[] = {
        {"/frame.png", true},    {"/empty.png", true},       {"/folder", false},   {"/missing.png", false},
        {"/link-to-file", true}, {"/link-to-folder", false}, {"/dangling", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pxGlobals::IsFileExist(root + c.name), c.exists);
    }
    // A null path is answered with false.
    EXPECT_FALSE(pxGlobals::IsFileExist(QString()));
}

} // namespace
