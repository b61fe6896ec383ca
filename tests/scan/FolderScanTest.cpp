/*
 * Checks whole folder scans against real files on disk: which names get listed, what part they
 * share and which paths come out in what order. The fixture supplies a temporary folder, Touch
 * fills it with empty files, and Scan runs the listing and then the selection on one
 * p3dGetCAEData, whose members carry the result from step to step and on to the checks.
 */
#include "ScanTestSupport.h"
#include "scan/p3dGetCAEData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using scantest::InListingOrder;
using scantest::Prefixed;
using scantest::Range;

namespace {

class FolderScanTest : public ::testing::Test {
protected:
    // QTemporaryDir reports a failed creation only through isValid; the fatal failure keeps the
    // test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString Folder() const { return m_dir.path(); }

    // Opening for writing creates the file and the QFile destructor closes it, still empty. A name
    // may carry a subfolder, which must exist already. A failed ASSERT leaves only Touch, so the
    // calling test goes on.
    void Touch(const QStringList& names)
    {
        for (const QString& name : names) {
            QFile file(m_dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        }
    }

    // Runs a whole scan the way the movie job does.
    p3dGetCAEData Scan(const QString& folder)
    {
        p3dGetCAEData scanner;
        scanner.m_sImageFolder = folder;
        // The listing has to come before GetCAEData, which selects from it. ASSERT cannot be used
        // in a function that returns a value.
        EXPECT_TRUE(scanner.GetFilesFromDirectory());
        EXPECT_TRUE(scanner.GetCAEData());
        return scanner;
    }

    QTemporaryDir m_dir;
};

TEST_F(FolderScanTest, PaddedFramesAndATextFile)
{
    Touch(Range("frame_%03d.png", 1, 120) << "notes.txt");
    const p3dGetCAEData scanner = Scan(Folder());
    EXPECT_EQ(scanner.m_lstImageFiles, Range("frame_%03d.png", 1, 120));
    // frame_ fits all 120 names, while frame_0 fits only 001 to 099 and frame_1 only 100 to 120.
    EXPECT_EQ(scanner.m_sCommonName, "frame_");
    EXPECT_EQ(scanner.m_lstFramePaths, Prefixed(Folder() + "/", Range("frame_%03d.png", 1, 120)));
}

TEST_F(FolderScanTest, UnpaddedFramesAreListedByNameAndPlayedByNumber)
{
    Touch(Range("frame_%d.png", 1, 120));
    const p3dGetCAEData scanner = Scan(Folder());
    EXPECT_EQ(scanner.m_lstImageFiles.mid(0, 4),
              (QStringList{"frame_1.png", "frame_10.png", "frame_100.png", "frame_101.png"}));
    EXPECT_EQ(scanner.m_lstImageFiles, InListingOrder(Range("frame_%d.png", 1, 120)));
    EXPECT_EQ(scanner.m_sCommonName, "frame_");
    EXPECT_EQ(scanner.m_lstFramePaths, Prefixed(Folder() + "/", Range("frame_%d.png", 1, 120)));
}

TEST_F(FolderScanTest, EveryImageOfTheSeriesOnceAndNoOther)
{
    struct Case {
        const char* folder;
        QStringList frames; // in frame order
        QStringList others; // left out
        QString commonName;
    };
    // In the first case 12 of 13 stems are digits alone, so the shared part is empty. In the last,
    // all 13 names begin with f, but only 12 have a number behind frame_.
    const Case cases[] = {
        {"numbers", Range("%d.png", 1, 12), {"logo.png"}, ""},
        {"screenshots",
         {"Screenshot (1).png", "Screenshot (2).png", "Screenshot (3).png", "Screenshot (10).png",
          "Screenshot (11).png"},
         {},
         "Screenshot ("},
        {"beside a flower", Range("frame_%d.png", 1, 12), {"flower.png"}, "frame_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ASSERT_TRUE(QDir(Folder()).mkdir(c.folder));
        const QString folder = m_dir.filePath(c.folder);
        Touch(Prefixed(QString(c.folder) + "/", c.frames + c.others));
        const p3dGetCAEData scanner = Scan(folder);
        EXPECT_EQ(scanner.m_lstImageFiles, InListingOrder(c.frames + c.others));
        EXPECT_EQ(scanner.m_sCommonName, c.commonName);
        EXPECT_EQ(scanner.m_lstFramePaths, Prefixed(folder + "/", c.frames));
    }
}

TEST_F(FolderScanTest, ListsOnlyVisibleRegularImageFiles)
{
    Touch({"Shot_01.PNG", "Shot_02.Jpeg", "c.TiFf", "png", ".frame_1.png", "notes.txt", "e.png.txt"});
    ASSERT_TRUE(QDir(Folder()).mkdir("dir.png"));
    ASSERT_TRUE(QFile::link(m_dir.filePath("Shot_01.PNG"), m_dir.filePath("link.png")));
    const p3dGetCAEData scanner = Scan(Folder());
    EXPECT_EQ(scanner.m_lstImageFiles, (QStringList{"c.TiFf", "Shot_01.PNG", "Shot_02.Jpeg"}));
    EXPECT_TRUE(scanner.m_lstUnreadableNames.isEmpty());
}

TEST_F(FolderScanTest, ImagesWhoseNamesAreNotUtf8AreSetApart)
{
    // Latin-1 names, as old archives and shared drives hold them; only the
    // visible regular files with an image extension are images.
    Touch({"logo.png", "f\u00e9te_7.png"});
    const QByteArray folder = QFile::encodeName(Folder()) + "/";
    // A QString would be encoded anew on its way to the disk, so these raw bytes go straight to
    // open. A \x escape takes in every hex digit after it: the character behind \xe9 must not be
    // 0-9 or a-f.
    for (const char* name : {"f\xe9te_2.png", "f\xe9te_10.png", "f\xe9te_1.png", ".f\xe9te_3.png", "f\xe9te.txt"}) {
        const int fd = ::open(folder + name, O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << name;
        ::close(fd);
    }
    ASSERT_EQ(::mkdir(folder + "d\xe9r.png", 0755), 0);
    ASSERT_EQ(::symlink("logo.png", folder + "l\xe9nk.png"), 0);

    const p3dGetCAEData scanner = Scan(Folder());
    // Bytes decide this order, not numbers: _1.png precedes _10.png because the dot sorts before
    // 0.
    EXPECT_EQ(scanner.m_lstUnreadableNames, (QByteArrayList{"f\xe9te_1.png", "f\xe9te_10.png", "f\xe9te_2.png"}));
}

TEST_F(FolderScanTest, ListingIgnoresLetterCase)
{
    Touch({"b_2.png", "A_1.png", "a_3.png", "B_0.jpg"});
    const p3dGetCAEData scanner = Scan(Folder());
    EXPECT_EQ(scanner.m_lstImageFiles, (QStringList{"A_1.png", "a_3.png", "B_0.jpg", "b_2.png"}));
}

TEST_F(FolderScanTest, EmptyOrMissingFolderGivesNothing)
{
    for (const QString& folder : {Folder(), Folder() + "/missing"}) {
        // Scan also expects both steps to return true, so finding no images is not a failure.
        const p3dGetCAEData scanner = Scan(folder);
        EXPECT_TRUE(scanner.m_lstImageFiles.isEmpty());
        EXPECT_TRUE(scanner.m_sCommonName.isEmpty());
        EXPECT_TRUE(scanner.m_lstFramePaths.isEmpty());
    }
}

TEST_F(FolderScanTest, EmptyFolderNameMeansTheCurrentDirectory)
{
    Touch({"f_2.png", "f_1.png"});
    // The current directory belongs to the whole process. It is put back before the checks, so
    // that later tests, and the removal of the temporary folder, do not run from inside it.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Folder()));
    const p3dGetCAEData scanner = Scan("");
    QDir::setCurrent(previous);
    EXPECT_EQ(scanner.m_lstImageFiles, (QStringList{"f_1.png", "f_2.png"}));
    EXPECT_EQ(scanner.m_lstFramePaths, (QStringList{"/f_1.png", "/f_2.png"}));
}

TEST_F(FolderScanTest, DeleteImageFilesGoesOnPastAMissingFile)
{
    Touch({"f_1.png", "f_3.png", "keep.png"});
    p3dGetCAEData scanner;
    // f_2.png is listed but was not created; f_3.png behind it must still be deleted.
    scanner.m_lstFramePaths = Prefixed(Folder() + "/", {"f_1.png", "f_2.png", "f_3.png"});
    const QStringList before = scanner.m_lstFramePaths;
    scanner.DeleteImageFiles();
    EXPECT_EQ(scanner.m_lstFramePaths, before);
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files), QStringList{"keep.png"});
}

} // namespace
