#include "movie/StagedCopies.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class StagedCopiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        for (const char* name : {"_console_pltImgTemp_1.png", "_console_pltImgTemp_2.png", "frame_1.png"}) {
            QFile file(m_folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        m_copies = QStringList{m_folder.filePath("_console_pltImgTemp_1.png"), m_folder.filePath("_console_pltImgTemp_2.png")};
    }
    bool exists(const char* name) const { return QFileInfo::exists(m_folder.filePath(name)); }

    QTemporaryDir m_folder;
    QStringList m_copies;
};

TEST_F(StagedCopiesTest, RemovedWhenToldAndTheListKept)
{
    StagedCopies staged(m_copies);
    staged.RemoveAll();
    EXPECT_FALSE(exists("_console_pltImgTemp_1.png"));
    EXPECT_FALSE(exists("_console_pltImgTemp_2.png"));
    EXPECT_TRUE(exists("frame_1.png"));
    EXPECT_EQ(m_copies.size(), 2);
}

TEST_F(StagedCopiesTest, RemovedOnEveryWayOut)
{
    { StagedCopies staged(m_copies); }
    EXPECT_FALSE(exists("_console_pltImgTemp_1.png"));

    ASSERT_TRUE(QFile(m_folder.filePath("_console_pltImgTemp_1.png")).open(QIODevice::WriteOnly));
    try {
        StagedCopies staged(m_copies);
        throw std::runtime_error("a failure on the way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(exists("_console_pltImgTemp_1.png"));
}

TEST_F(StagedCopiesTest, CopiesListedAfterTheOwnerWasMadeAreRemovedToo)
{
    QStringList copies;
    StagedCopies staged(copies);
    copies = m_copies; // staging appends to the list the owner was given
    staged.RemoveAll();
    EXPECT_FALSE(exists("_console_pltImgTemp_2.png"));
    // A copy that is already gone is no error.
    StagedCopies again(copies);
    again.RemoveAll();
}

} // namespace
