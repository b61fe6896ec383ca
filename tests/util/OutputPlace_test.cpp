#include "util/OutputPlace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(TemporaryPath, HiddenBesideTheOutputWithItsExtension)
{
    const struct {
        const char* output;
        const char* temporary;
    } cases[] = {
        {"/data/out/anim.gif", "/data/out/.anim.pellix-Ab12cD.gif"},
        {"anim.mp4", ".anim.pellix-Ab12cD.mp4"},
        {"out/anim.tar.webp", "out/.anim.tar.pellix-Ab12cD.webp"},
        // The extension is the name's own, never a folder's.
        {"/data/out.d/anim", "/data/out.d/.anim.pellix-Ab12cD"},
        {"out/.gif", "out/..pellix-Ab12cD.gif"},
        {"-anim.gif", ".-anim.pellix-Ab12cD.gif"},
        {"-out/two words\nline.AVI", "-out/.two words\nline.pellix-Ab12cD.AVI"},
        {"wo%rk/a:b.mkv", "wo%rk/.a:b.pellix-Ab12cD.mkv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(outputplace::TemporaryPathFor(c.output, "Ab12cD").toStdString(), c.temporary);
    }
}

TEST(TemporaryPath, UniquePartIsLettersAndDigits)
{
    const QString first = outputplace::RandomUnique();
    const QString second = outputplace::RandomUnique();
    const QRegularExpression alphanumeric("^[A-Za-z0-9]{6}$");
    EXPECT_TRUE(alphanumeric.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(alphanumeric.match(second).hasMatch()) << second.toStdString();
    EXPECT_NE(first, second);
}

class OutputPlaceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    QString path(const QString& name) const { return m_folder.filePath(name); }

    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

    QStringList entries() const
    {
        return QDir(m_folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir m_folder;
};

TEST_F(OutputPlaceTest, TakenByAnythingAtThePath)
{
    write("file.mp4", "movie");
    ASSERT_TRUE(QDir(m_folder.path()).mkdir("folder.mp4"));
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(path("dangling.mp4")).constData()), 0);
    EXPECT_TRUE(outputplace::Taken(path("file.mp4")));
    EXPECT_TRUE(outputplace::Taken(path("folder.mp4")));
    EXPECT_TRUE(outputplace::Taken(path("dangling.mp4")));
    EXPECT_FALSE(outputplace::Taken(path("free.mp4")));
}

TEST_F(OutputPlaceTest, ReservationIsANewEmptyFileOfItsOwnBesideTheOutput)
{
    const mode_t before = ::umask(022);
    const outputplace::Reservation first = outputplace::Reserve(path("anim.mp4"));
    const outputplace::Reservation second = outputplace::Reserve(path("anim.mp4"));
    ::umask(before);

    ASSERT_TRUE(first.error.isEmpty()) << first.error.toStdString();
    ASSERT_TRUE(second.error.isEmpty()) << second.error.toStdString();
    EXPECT_NE(first.path, second.path);
    const QRegularExpression name("^\\.anim\\.pellix-[A-Za-z0-9]{6}\\.mp4$");
    EXPECT_TRUE(name.match(QFileInfo(first.path).fileName()).hasMatch()) << first.path.toStdString();
    EXPECT_EQ(QFileInfo(first.path).path(), m_folder.path());
    EXPECT_EQ(QFileInfo(first.path).size(), 0);
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(first.path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode_t(0644));
    // Nothing at the output path itself.
    EXPECT_EQ(entries().size(), 2);
}

TEST_F(OutputPlaceTest, NoReservationInAMissingFolder)
{
    const outputplace::Reservation reserved = outputplace::Reserve(path("missing/anim.gif"));
    EXPECT_EQ(reserved.error.toStdString(), "No such file or directory");
    EXPECT_TRUE(entries().isEmpty());
}

// What stands at the output path when the finished movie is moved there.
enum class Before { Nothing, Movie, DanglingLink, Folder };

struct MoveCase {
    const char* name;
    outputplace::Replacing replacing;
    Before before;
    outputplace::Move::Result result;
    const char* reason;
};

const MoveCase kMoveCases[] = {
    {"replacing, nothing there", outputplace::Replacing::Allowed, Before::Nothing, outputplace::Move::Result::Moved,
     ""},
    {"replacing, another movie there", outputplace::Replacing::Allowed, Before::Movie, outputplace::Move::Result::Moved,
     ""},
    {"replacing, a folder there", outputplace::Replacing::Allowed, Before::Folder, outputplace::Move::Result::Failed,
     "Is a directory"},
    {"never replacing, nothing there", outputplace::Replacing::Refused, Before::Nothing,
     outputplace::Move::Result::Moved, ""},
    {"never replacing, another movie there", outputplace::Replacing::Refused, Before::Movie,
     outputplace::Move::Result::OutputExists, ""},
    {"never replacing, a link to nowhere there", outputplace::Replacing::Refused, Before::DanglingLink,
     outputplace::Move::Result::OutputExists, ""},
};

class MoveIntoPlaceTest : public OutputPlaceTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveIntoPlaceTest, MovedWholeOrLeftBeside)
{
    const MoveCase& c = GetParam();
    const QString temporary = write(".anim.pellix-Ab12cD.mp4", "this run's movie");
    const QString output = path("anim.mp4");
    switch (c.before) {
    case Before::Nothing: break;
    case Before::Movie: write("anim.mp4", "another run's movie"); break;
    case Before::DanglingLink: ASSERT_EQ(::symlink("nowhere", QFile::encodeName(output).constData()), 0); break;
    case Before::Folder: ASSERT_TRUE(QDir(m_folder.path()).mkpath("anim.mp4/inside")); break;
    }

    const outputplace::Move move = outputplace::MoveIntoPlace(temporary, output, c.replacing);
    EXPECT_EQ(move.result, c.result);
    EXPECT_EQ(move.reason.toStdString(), c.reason);
    if (c.result == outputplace::Move::Result::Moved) {
        EXPECT_EQ(read(output), "this run's movie");
        EXPECT_FALSE(QFileInfo::exists(temporary));
        return;
    }
    // The temporary file stays for its owner to remove; what was there stays as it was.
    EXPECT_EQ(read(temporary), "this run's movie");
    if (c.before == Before::Movie) {
        EXPECT_EQ(read(output), "another run's movie");
    } else if (c.before == Before::DanglingLink) {
        EXPECT_EQ(QFileInfo(output).symLinkTarget(), QFileInfo(path("nowhere")).absoluteFilePath());
    }
}

INSTANTIATE_TEST_SUITE_P(OutputPlace, MoveIntoPlaceTest, ::testing::ValuesIn(kMoveCases),
                         [](const ::testing::TestParamInfo<MoveCase>& info) {
                             QString name = QString(info.param.name).replace(',', ' ');
                             QString camel;
                             for (const QString& word : name.split(' ', Qt::SkipEmptyParts))
                                 camel += word.left(1).toUpper() + word.mid(1);
                             return camel.replace('\'', "").toStdString();
                         });

TEST_F(OutputPlaceTest, MissingTemporaryFileFailsWithTheSystemsReason)
{
    const outputplace::Move move =
        outputplace::MoveIntoPlace(path(".gone.pellix-Ab12cD.gif"), path("gone.gif"), outputplace::Replacing::Refused);
    EXPECT_EQ(move.result, outputplace::Move::Result::Failed);
    EXPECT_EQ(move.reason.toStdString(), "No such file or directory");
    EXPECT_TRUE(entries().isEmpty());
}

} // namespace
