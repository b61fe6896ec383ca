/*
 * Checks, on real files in temporary folders, who removes the staged copies of frames and when.
 * StagedCopies holds the paths added to it and deletes those files on RemoveAll or when it is
 * destroyed, also after a move or during an exception. StageFrames makes such copies from a list
 * of sources, and hands them back in a Staging together with a failure text that is empty unless a
 * copy failed. Stopping early is not a failure.
 */
#include "movie/StagedCopies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace {

// Gives each test a fresh folder with two files under staged names and one ordinary frame, which
// shows whether more is deleted than was added.
class StagedCopiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        for (const char* name : {"_console_pltImgTemp_1.png", "_console_pltImgTemp_2.png", "frame_1.png"}) {
            QFile file(m_folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    bool exists(const char* name) const { return QFileInfo::exists(m_folder.filePath(name)); }
    // Only records the two paths; it creates nothing. The object returned owns the files, so they
    // vanish when the caller's variable goes out of scope.
    staging::StagedCopies TwoCopies() const
    {
        staging::StagedCopies staged;
        staged.Add(m_folder.filePath("_console_pltImgTemp_1.png"));
        staged.Add(m_folder.filePath("_console_pltImgTemp_2.png"));
        return staged;
    }

    QTemporaryDir m_folder;
};

TEST_F(StagedCopiesTest, RemovedWhenToldAndCounted)
{
    staging::StagedCopies staged = TwoCopies();
    const staging::RemovalReport report = staged.RemoveAll();
    EXPECT_EQ(report.removed, 2);
    EXPECT_TRUE(report.failures.isEmpty());
    EXPECT_FALSE(exists("_console_pltImgTemp_1.png"));
    EXPECT_FALSE(exists("_console_pltImgTemp_2.png"));
    // Was never added, so it must survive: removal goes by the recorded paths, not by what lies in
    // the folder.
    EXPECT_TRUE(exists("frame_1.png"));
    // The list is emptied too, which leaves the destructor nothing to delete a second time.
    EXPECT_TRUE(staged.isEmpty());
}

TEST_F(StagedCopiesTest, RemovedOnEveryWayOutAndOnlyOnceWhenMoved)
{
    {
        staging::StagedCopies moved = TwoCopies();
        // Ownership passes to the new object. Leaving the block destroys it, and that alone must
        // delete the files.
        staging::StagedCopies owner = std::move(moved);
        EXPECT_EQ(owner.size(), 2);
    }
    EXPECT_FALSE(exists("_console_pltImgTemp_1.png"));

    // The block above deleted this file, so it is put back; otherwise the check after the catch
    // would pass without any removal.
    ASSERT_TRUE(QFile(m_folder.filePath("_console_pltImgTemp_1.png")).open(QIODevice::WriteOnly));
    try {
        staging::StagedCopies staged = TwoCopies();
        // Unwinding the stack destroys the copies before the handler runs.
        throw std::runtime_error("a failure on the way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(exists("_console_pltImgTemp_1.png"));
}

// A copy already gone is neither removed nor a failure; one that cannot go
// (here a folder took its name) is reported with the reason, and the count
// says one fewer.
TEST_F(StagedCopiesTest, WhatCannotBeRemovedIsReportedWithItsReason)
{
    staging::StagedCopies staged = TwoCopies();
    ASSERT_TRUE(QFile::remove(m_folder.filePath("_console_pltImgTemp_1.png")));
    ASSERT_TRUE(QFile::remove(m_folder.filePath("_console_pltImgTemp_2.png")));
    // Puts a folder that is not empty under the second copy's name, so that deleting it as a file
    // fails.
    ASSERT_TRUE(QDir().mkpath(m_folder.filePath("_console_pltImgTemp_2.png/inside")));
    // The one path that can still be removed. Of three recorded, one is gone, one fails and one is
    // removed, hence the count of 1.
    staged.Add(m_folder.filePath("frame_1.png"));

    const staging::RemovalReport report = staged.RemoveAll();
    EXPECT_EQ(report.removed, 1);
    ASSERT_EQ(report.failures.size(), 1);
    EXPECT_EQ(report.failures[0].path.toStdString(), m_folder.filePath("_console_pltImgTemp_2.png").toStdString());
    EXPECT_EQ(report.failures[0].reason.toStdString(), "Is a directory");
}

// Staging on its own: frames in order under the numbered names, a stop
// keeps what was staged, and a target that is one of the sources is never
// replaced (the copies made so far are left for the caller to remove).
TEST(StageFrames, StagesInOrderStopsWhenToldAndNeverReplacesASource)
{
    QTemporaryDir in;
    QTemporaryDir work;
    ASSERT_TRUE(in.isValid() && work.isValid());
    QStringList sources;
    // Deliberately not in alphabetical order, so sorting the sources would be noticed. Each file
    // holds its own name, which tells later whose bytes a copy has.
    for (const char* name : {"b.png", "a.png", "c.png"}) {
        QFile file(in.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name);
        sources.append(file.fileName());
    }
    const auto readAll = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    QStringList seen;
    staging::Staging all = staging::StageFrames(
        sources, work.path(), "png", [] { return false; },
        [&](const QString& target, int number, int total) {
            seen.append(QString("%1/%2 %3").arg(number).arg(total).arg(QFileInfo(target).fileName()));
        });
    EXPECT_TRUE(all.failure.isEmpty());
    EXPECT_EQ(seen,
              (QStringList{"1/3 _console_pltImgTemp_1.png", "2/3 _console_pltImgTemp_2.png",
                           "3/3 _console_pltImgTemp_3.png"}));
    // Index 1 is the second copy, and it must hold the second source in the given order.
    EXPECT_EQ(readAll(all.copies.paths().at(1)), "a.png");
    all.copies.RemoveAll();

    // The stop answers true from the third question on. Asked once before each frame, it lets two
    // copies through and halts ahead of the third.
    int asked = 0;
    staging::Staging stopped = staging::StageFrames(
        sources, work.path(), "png", [&] { return ++asked > 2; }, [](const QString&, int, int) {});
    EXPECT_TRUE(stopped.failure.isEmpty());
    EXPECT_EQ(stopped.copies.size(), 2);
    stopped.copies.RemoveAll();

    // The second source sits in the working folder under the first staged copy's name.
    const QString planted = work.filePath("_console_pltImgTemp_1.png");
    // The planted file holds the bytes of b.png. Staging a.png as frame 1 would write over it
    // before it had been read as the second source.
    ASSERT_TRUE(QFile::copy(sources[0], planted));
    staging::Staging refused = staging::StageFrames(
        {sources[1], planted}, work.path(), "png", [] { return false; }, [](const QString&, int, int) {});
    EXPECT_EQ(refused.failure.toStdString(), ("CopyFile failed: " + sources[1] + " -> " + planted).toStdString());
    EXPECT_EQ(readAll(planted), "b.png");
    // The refused target must not be listed as a copy, or the cleanup would delete the source it
    // was meant to spare.
    EXPECT_EQ(refused.copies.size(), 0);
}

} // namespace
