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
// CleanTrails: leftovers with the marker go, unless an image extension protects them.

TEST_F(CleanTrailsTest, CleanTrailsRemovesOnlyUnprotectedMarkedFiles)
{
    const QString root = m_log.folder();
    const struct {
        const char* name;
        bool kept;
    } files[] = {
        {"_console_pltImgTemp_1.jpeg", false},
        {"_console_pltImgTemp_1.JPG", true},
        {"_console_pltImgTemp_2.png", true},
        {"_console_pltImgTemp_3.gif", true},
        {"_console_pltImgTemp_4.bmp", true},
        {"_console_pltImgTemp_5.tif", true},
        {"_console_pltImgTemp_6.TIF", true},
        {"_CONSOLE_PLTIMGTEMP_7.tiff", false},
        {"_console_pltimgtemp_8.Tiff", false},
        {"_pltImgTemp_0001.tiff", false},
        {"pltimg.avi", false},
        {"x_pltImgTemp_9.txt", false},
        {"_pltImgTemp_no_dot", true},
        {"_pltImgTemp_x..png", true},
        {"x..png", true},
        {"_pltImgTemp_3.", false},
        {"frame.jpeg", true},
        {"_tlp_palette_.png", true},
        {"StdErrorFile_Movie.txt", true},
        {"StdOutputFile_Movie.txt", true},
        {"target.dat", true},
        {".pltImgTemp_hidden.jpeg", true},
    };
    for (const auto& f : files) {
        QFile file(root + "/" + f.name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << f.name;
        file.write("x");
    }
    // A subfolder with the marker, holding a leftover of its own: neither is touched.
    ASSERT_TRUE(QDir(root).mkdir("_pltImgTemp_dir.jpeg"));
    {
        QFile inner(root + "/_pltImgTemp_dir.jpeg/_pltImgTemp_1.jpeg");
        ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
    }
    // Symbolic links are never removed, whatever they point at.
    ASSERT_TRUE(QFile::link(root + "/target.dat", root + "/_pltImgTemp_link.jpeg"));
    ASSERT_TRUE(QFile::link(root + "/gone", root + "/_pltImgTemp_dangling.jpeg"));

    EXPECT_TRUE(CleanTrails(root));

    for (const auto& f : files)
        EXPECT_EQ(QFileInfo::exists(root + "/" + f.name), f.kept) << f.name;
    EXPECT_TRUE(QFileInfo(root + "/_pltImgTemp_dir.jpeg").isDir());
    EXPECT_TRUE(QFileInfo::exists(root + "/_pltImgTemp_dir.jpeg/_pltImgTemp_1.jpeg"));
    EXPECT_TRUE(QFileInfo(root + "/_pltImgTemp_link.jpeg").isSymLink());
    EXPECT_TRUE(QFileInfo(root + "/_pltImgTemp_dangling.jpeg").isSymLink());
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
