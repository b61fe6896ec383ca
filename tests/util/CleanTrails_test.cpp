#include "util/CleanTrails.h"

#include "support/TestLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A folder to sweep, which also holds the run log.
class CleanTrailsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_log.isValid()); }
    TestLog m_log;
};

// ---------------------------------------------------------------------------
// CleanTrails: only the tool's own leftovers go (staged frames and the palette,
// by their exact names); every file of the user's stays, whatever its name holds.

TEST_F(CleanTrailsTest, CleanTrailsRemovesOnlyTheToolsOwnFiles)
{
    const QString root = m_log.folder();
    const struct {
        const char* name;
        bool kept;
    } files[] = {
        // Staged frames of every accepted extension, in any letter case, and the palette.
        {"_console_pltImgTemp_1.jpeg", false},
        {"_console_pltImgTemp_1.JPG", false},
        {"_console_pltImgTemp_002.png", false},
        {"_console_pltImgTemp_3.gif", false},
        {"_console_pltImgTemp_4.bmp", false},
        {"_console_pltImgTemp_5.tif", false},
        {"_console_pltImgTemp_06.TIFF", false},
        {"_tlp_palette_.png", false},
        // Not quite the tool's names.
        {"_CONSOLE_PLTIMGTEMP_7.tiff", true},
        {"_console_pltImgTemp_8.txt", true},
        {"_console_pltImgTemp_x.png", true},
        {"_console_pltImgTemp_.png", true},
        {"_console_pltImgTemp_9", true},
        {"_console_pltImgTemp_9.png.bak", true},
        {"_tlp_palette_.PNG", true},
        {"old_tlp_palette_.png", true},
        // Frames the product wrote, of every accepted extension.
        {"_pltImgTemp_0001.png", true},
        {"_pltImgTemp_0001.jpeg", true},
        {"_pltImgTemp_0001.tiff", true},
        {"_pltImgTemp_3.", true},
        // The user's own files that carry the marker's letters, and the run's movie.
        {"pltImg-notes.txt", true},
        {"Report_PLTIMG.docx", true},
        {"keep_pltimg.jpeg", true},
        {"old_pltimg.mp4", true},
        {"holiday_pltimg.mp4", true},
        {"pltimg.avi", true},
        {"x_pltImgTemp_9.txt", true},
        {"StdErrorFile_Movie.txt", true},
        {"StdOutputFile_Movie.txt", true},
        {"target.dat", true},
        {"._console_pltImgTemp_1.jpeg", true},
    };
    for (const auto& f : files) {
        QFile file(root + "/" + f.name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << f.name;
        file.write("x");
    }
    // A subfolder of a staged frame's name, holding one of its own: neither is touched.
    ASSERT_TRUE(QDir(root).mkdir("_console_pltImgTemp_10.jpeg"));
    {
        QFile inner(root + "/_console_pltImgTemp_10.jpeg/_console_pltImgTemp_1.jpeg");
        ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
    }
    // Symbolic links are never removed, whatever they point at.
    ASSERT_TRUE(QFile::link(root + "/target.dat", root + "/_console_pltImgTemp_11.jpeg"));
    ASSERT_TRUE(QFile::link(root + "/gone", root + "/_console_pltImgTemp_12.jpeg"));

    EXPECT_TRUE(CleanTrails(root));

    for (const auto& f : files)
        EXPECT_EQ(QFileInfo::exists(root + "/" + f.name), f.kept) << f.name;
    EXPECT_TRUE(QFileInfo(root + "/_console_pltImgTemp_10.jpeg").isDir());
    EXPECT_TRUE(QFileInfo::exists(root + "/_console_pltImgTemp_10.jpeg/_console_pltImgTemp_1.jpeg"));
    EXPECT_TRUE(QFileInfo(root + "/_console_pltImgTemp_11.jpeg").isSymLink());
    EXPECT_TRUE(QFileInfo(root + "/_console_pltImgTemp_12.jpeg").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(m_log.path()));

    const std::vector<std::string> expected = {"PellixAnimationConsole::CleanTrails:Start",
                                               "PellixAnimationConsole::CleanTrails:End"};
    EXPECT_EQ(m_log.Messages(), expected);
}

TEST_F(CleanTrailsTest, CleanTrailsOfAMissingOrEmptyFolderOnlyLogs)
{
    const QString empty = m_log.folder() + "/empty";
    ASSERT_TRUE(QDir().mkdir(empty));
    for (const QString& folder : {m_log.folder() + "/missing", empty}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_TRUE(CleanTrails(folder));
    }
    EXPECT_FALSE(QFileInfo::exists(m_log.folder() + "/missing"));
    const std::vector<std::string> oneSweep = {"PellixAnimationConsole::CleanTrails:Start",
                                               "PellixAnimationConsole::CleanTrails:End"};
    std::vector<std::string> expected;
    for (int i = 0; i < 2; ++i)
        expected.insert(expected.end(), oneSweep.begin(), oneSweep.end());
    EXPECT_EQ(m_log.Messages(), expected);
}

} // namespace
