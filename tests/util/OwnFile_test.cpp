/*
 * Checks that files opened, cleared or locked under the tool's own names are regular files, and
 * that anything else is refused by kind. One table of planted entries drives the tests of OwnFile,
 * ClearForWriting and FolderLock: each plants an entry, makes the call, and expects either success
 * or the text "<path> is <kind>, not a regular file". After a refusal ExpectUntouched looks for
 * signs that a link was followed. The remaining tests cover the descriptor's path, ordinary system
 * errors and the naming of kinds.
 */
#include "util/FolderLock.h"
#include "util/OwnFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What stands under one of the tool's own names before it opens it.
enum class Planted { Nothing, RegularFile, LinkToAFile, LinkToANewName, Fifo, FifoWithAReader, Folder };

struct PlantedCase {
    const char* name;
    Planted planted;
    const char* kind; // the kind the refusal names; nullptr: the file is opened
};

// The FIFO comes in two forms because they behave differently: a non-blocking open for writing
// alone fails when nobody reads, but succeeds when someone does. The second form therefore needs a
// check of the kind after opening.
const PlantedCase kPlantedCases[] = {
    {"nothing there", Planted::Nothing, nullptr},
    {"a regular file", Planted::RegularFile, nullptr},
    {"a link to a file", Planted::LinkToAFile, "a symbolic link"},
    {"a link to a name not there", Planted::LinkToANewName, "a symbolic link"},
    {"a FIFO", Planted::Fifo, "a FIFO"},
    {"a FIFO someone reads", Planted::FifoWithAReader, "a FIFO"},
    {"a folder", Planted::Folder, "a folder"},
};

// A working folder with a victim file outside it, and one name to plant things under.
class OwnFileTest : public ::testing::Test {
protected:
    // The victim lies beside the working folder with known bytes. It is closed, and so written
    // out, when SetUp returns.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(QDir().mkpath(Work()));
        QFile victim(Victim());
        ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
        victim.write(kVictimBytes);
    }
    void TearDown() override { CloseReader(); }

    // Resetting to -1 lets this be called before each planting and again in TearDown without
    // closing a descriptor twice.
    void CloseReader()
    {
        if (m_reader >= 0)
            ::close(m_reader);
        m_reader = -1;
    }

    QString Work() const { return m_folder.filePath("work"); }
    QString Victim() const { return m_folder.filePath("victim.txt"); }
    // SetUp does not create this file. If it appears, something created a file through the planted
    // link.
    QString NewName() const { return m_folder.filePath("new.txt"); }
    QByteArray Encoded(const QString& path) const { return QFile::encodeName(path); }

    // ASSERT leaves this function only, not the calling test, though the test is still marked as
    // failed.
    void Plant(const QString& path, Planted planted)
    {
        switch (planted) {
        case Planted::Nothing: break;
        case Planted::RegularFile: {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("left by an earlier run\n");
            break;
        }
        case Planted::LinkToAFile: ASSERT_TRUE(QFile::link(Victim(), path)); break;
        case Planted::LinkToANewName: ASSERT_TRUE(QFile::link(NewName(), path)); break;
        case Planted::Fifo: ASSERT_EQ(::mkfifo(Encoded(path).constData(), 0600), 0); break;
        case Planted::FifoWithAReader:
            ASSERT_EQ(::mkfifo(Encoded(path).constData(), 0600), 0);
            // Without O_NONBLOCK, opening a FIFO for reading would wait for a writer and hang the
            // test. The descriptor stays open so that the FIFO has a reader during the call under
            // test.
            m_reader = ::open(Encoded(path).constData(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(m_reader, 0);
            break;
        case Planted::Folder: ASSERT_TRUE(QDir().mkpath(path)); break;
        }
    }

    // Whatever was refused is left as it stands, and nothing it leads to is touched.
    void ExpectUntouched(const QString& path, Planted planted) const
    {
        // A planted link must still be a link, and no other entry may have turned into one.
        EXPECT_EQ(QFileInfo(path).isSymLink(), planted == Planted::LinkToAFile || planted == Planted::LinkToANewName);
        QFile victim(Victim());
        ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
        EXPECT_EQ(victim.readAll().toStdString(), kVictimBytes);
        EXPECT_FALSE(QFileInfo::exists(NewName()));
    }

    static constexpr const char* kVictimBytes = "a file of the runner's own\n";
    QTemporaryDir m_folder;
    // The reading end of a planted FIFO, or -1 when none is open.
    int m_reader = -1;
};

TEST_F(OwnFileTest, OnlyARegularFileIsOpenedAndNothingElseIsFollowedOrWaitedOn)
{
    // Each expected text starts from "left by an earlier run\n". Append adds four bytes at the
    // end, Truncate drops the old text, and ReadWrite starts at offset 0, so "new\n" replaces just
    // "left" and " by an earlier run\n" remains.
    const struct {
        const char* name;
        fsutil::OwnFile::Access access;
        const char* after; // the file's bytes after "new\n" was written, when it was opened
    } accesses[] = {
        {"append", fsutil::OwnFile::Access::Append, "left by an earlier run\nnew\n"},
        {"truncate", fsutil::OwnFile::Access::Truncate, "new\n"},
        {"read and write", fsutil::OwnFile::Access::ReadWrite, "new\n by an earlier run\n"},
    };
    int n = 0;
    for (const auto& a : accesses) {
        for (const PlantedCase& c : kPlantedCases) {
            SCOPED_TRACE(std::string(a.name) + ", " + c.name);
            CloseReader();
            // The counter runs across both loops, so the 3 accesses and 7 planted entries use
            // own_1.txt to own_21.txt and no case meets what another left.
            const QString path = Work() + QString("/own_%1.txt").arg(++n);
            Plant(path, c.planted);

            const fsutil::OwnFile file = fsutil::OwnFile::Open(Encoded(path), a.access);
            if (c.kind) {
                EXPECT_FALSE(file.isOpen());
                EXPECT_EQ(file.refusal().toStdString(),
                          (path + " is " + c.kind + ", not a regular file").toStdString());
                ExpectUntouched(path, c.planted);
                continue;
            }
            ASSERT_TRUE(file.isOpen()) << file.error().toStdString();
            EXPECT_TRUE(file.refusal().isEmpty());
            // The descriptor must be in blocking mode when handed out, so later writes behave as
            // on an ordinary file.
            EXPECT_EQ(::fcntl(file.fd(), F_GETFL) & O_NONBLOCK, 0);
            // Close-on-exec keeps the descriptor from passing into programs the process starts.
            EXPECT_NE(::fcntl(file.fd(), F_GETFD) & FD_CLOEXEC, 0);
            // write() goes straight to the file without a buffer, so the bytes can be read back
            // below while the descriptor is still open.
            ASSERT_EQ(::write(file.fd(), "new\n", 4), 4);
            // With nothing planted there is no earlier text, and all three accesses give the same
            // result.
            const QByteArray expected = c.planted == Planted::Nothing ? QByteArray("new\n") : QByteArray(a.after);
            QFile written(path);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            EXPECT_EQ(written.readAll().toStdString(), expected.toStdString());
        }
    }
}

TEST_F(OwnFileTest, ItsPathReachesTheOpenFileWhateverItsNameHoldsLater)
{
    const QString path = Work() + "/capture.txt";
    const fsutil::OwnFile file = fsutil::OwnFile::Open(Encoded(path), fsutil::OwnFile::Access::Truncate);
    ASSERT_TRUE(file.isOpen());
    // The name is taken away and a link put in its place: writes through the path still go to the file opened.
    ASSERT_TRUE(QFile::rename(path, Work() + "/moved.txt"));
    ASSERT_TRUE(QFile::link(Victim(), path));
    // If path() were merely the name, this append would follow the new link and change the victim.
    // It must reach the opened file, which is now called moved.txt.
    QFile through(file.path());
    ASSERT_TRUE(through.open(QIODevice::WriteOnly | QIODevice::Append));
    through.write("through the descriptor\n");
    through.close();

    ExpectUntouched(path, Planted::LinkToAFile);
    QFile moved(Work() + "/moved.txt");
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll().toStdString(), "through the descriptor\n");
}

// refusal() is kept for an entry of the wrong kind. A missing parent folder is a system error, so
// it shows in error() and leaves refusal() empty.
TEST_F(OwnFileTest, OtherFailuresGiveTheSystemsReasonAndNoRefusal)
{
    const fsutil::OwnFile file =
        fsutil::OwnFile::Open(Encoded(Work() + "/missing/own.txt"), fsutil::OwnFile::Access::Append);
    EXPECT_FALSE(file.isOpen());
    EXPECT_TRUE(file.refusal().isEmpty());
    EXPECT_EQ(file.error().toStdString(), "No such file or directory");
}

TEST_F(OwnFileTest, ClearForWritingRemovesOnlyARegularFile)
{
    int n = 0;
    for (const PlantedCase& c : kPlantedCases) {
        SCOPED_TRACE(c.name);
        CloseReader();
        const QString path = Work() + QString("/palette_%1.png").arg(++n);
        Plant(path, c.planted);

        // An empty text means that the name is free for writing, whether a regular file was
        // removed or nothing stood there.
        const QString problem = fsutil::ClearForWriting(path);
        if (c.kind) {
            EXPECT_EQ(problem.toStdString(), (path + " is " + c.kind + ", not a regular file").toStdString());
            // exists() follows links and is false for the link to a missing name, so isSymLink()
            // is asked as well.
            EXPECT_TRUE(QFileInfo(path).exists() || QFileInfo(path).isSymLink());
            ExpectUntouched(path, c.planted);
        } else {
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
            EXPECT_FALSE(QFileInfo::exists(path));
        }
    }
}

TEST_F(OwnFileTest, FolderLockRefusesAnythingButARegularFile)
{
    for (const PlantedCase& c : kPlantedCases) {
        SCOPED_TRACE(c.name);
        CloseReader();
        // Each case gets a folder of its own, numbered by the enum value, because the lock's file
        // name is fixed.
        const QString folder = m_folder.filePath(QString("lock_%1").arg(int(c.planted)));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + "/" + fsutil::FolderLock::kFileName;
        Plant(path, c.planted);

        fsutil::FolderLock lock;
        const fsutil::FolderLock::State state = lock.Acquire(folder);
        if (c.kind) {
            EXPECT_EQ(state, fsutil::FolderLock::State::Refused);
            EXPECT_EQ(lock.refusal().toStdString(), (path + " is " + c.kind + ", not a regular file").toStdString());
            ExpectUntouched(path, c.planted);
        } else {
            // A lock file left behind from before does not count as a held lock: Acquire succeeds
            // on it as it does on an empty folder.
            EXPECT_EQ(state, fsutil::FolderLock::State::Held);
            EXPECT_TRUE(lock.refusal().isEmpty());
        }
    }
}

// Permission bits are mixed into each mode to show that the file type alone decides. Character and
// block devices share one name.
TEST(OwnFileKinds, EveryKindOfEntryIsNamed)
{
    const struct {
        mode_t mode;
        const char* kind;
    } cases[] = {
        {S_IFREG | 0644, "a regular file"}, {S_IFLNK | 0777, "a symbolic link"}, {S_IFIFO | 0600, "a FIFO"},
        {S_IFDIR | 0755, "a folder"},       {S_IFCHR | 0666, "a device"},        {S_IFBLK | 0660, "a device"},
        {S_IFSOCK | 0755, "a socket"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fsutil::KindOf(c.mode).toStdString(), c.kind);
    EXPECT_EQ(fsutil::NotARegularFileText("/w/StdErrorFile_Movie.txt", S_IFIFO | 0600).toStdString(),
              "/w/StdErrorFile_Movie.txt is a FIFO, not a regular file");
}

} // namespace
