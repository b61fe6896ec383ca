/*
 * Checks the way a movie takes from a hidden private folder beside the output to the output path
 * itself. The first test covers naming alone; the fixture tests work on real entries in a
 * temporary folder, where a PrivateFolder is made, a file is written in it, and then the move or
 * the removal is tried and the entries left behind are read back. The parameterised test plants
 * something at the output path before the move and compares the result, the reason and the bytes
 * on both sides. Expected reasons are the system's own error texts in English.
 */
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

// The suffix is passed in here, so whole names can be compared. The folder keeps the output's
// directory part, then takes a dot, the file name, ".pellix-" and the suffix: "out/anim.tar.webp"
// gives "out/.anim.tar.webp.pellix-Ab12cD". A bare "anim.mp4" stays bare, with no "./" put in
// front.
TEST(PrivateFolder, HiddenBesideTheOutputAndHoldingTheOutputsName)
{
    // The rows include names that careless handling would break: a leading dash, a newline, a
    // percent sign, a colon, several dots and no extension at all. Each must come through
    // unchanged.
    const struct {
        const char* output;
        const char* folder;
        const char* movie;
    } cases[] = {
        {"/data/out/anim.gif", "/data/out/.anim.gif.pellix-Ab12cD", "/data/out/.anim.gif.pellix-Ab12cD/anim.gif"},
        {"anim.mp4", ".anim.mp4.pellix-Ab12cD", ".anim.mp4.pellix-Ab12cD/anim.mp4"},
        {"out/anim.tar.webp", "out/.anim.tar.webp.pellix-Ab12cD", "out/.anim.tar.webp.pellix-Ab12cD/anim.tar.webp"},
        {"/data/out.d/anim", "/data/out.d/.anim.pellix-Ab12cD", "/data/out.d/.anim.pellix-Ab12cD/anim"},
        {"-anim.gif", ".-anim.gif.pellix-Ab12cD", ".-anim.gif.pellix-Ab12cD/-anim.gif"},
        {"-out/two words\nline.AVI", "-out/.two words\nline.AVI.pellix-Ab12cD",
         "-out/.two words\nline.AVI.pellix-Ab12cD/two words\nline.AVI"},
        {"wo%rk/a:b.mkv", "wo%rk/.a:b.mkv.pellix-Ab12cD", "wo%rk/.a:b.mkv.pellix-Ab12cD/a:b.mkv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const QString folder = outputplace::PrivateFolderFor(c.output, "Ab12cD");
        EXPECT_EQ(folder.toStdString(), c.folder);
        // The movie keeps the output's full file name inside the folder, so its extension is the
        // same before and after the move.
        EXPECT_EQ((folder + "/" + outputplace::FileNameOf(c.output)).toStdString(), c.movie);
    }
}

// gtest builds a new fixture object for each test, so every test starts with an empty folder of
// its own, and entries() can be compared with exact counts. QTemporaryDir deletes the folder when
// the fixture goes.
class OutputPlaceTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs without its folder.
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    QString path(const QString& name) const { return m_folder.filePath(name); }

    // Takes a name relative to the test folder and replaces what the file held. The QFile closes
    // on return, so the bytes are on file before the caller reads them. EXPECT is used because
    // ASSERT works only in functions that return void.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // A file that cannot be opened gives a marker text, so it is not mistaken for an empty file in
    // a comparison.
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

    // Hidden is needed because the private folders' names start with a dot, and System because
    // links to nowhere are listed only with it.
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
    // The link leads nowhere, so a check that follows links would call this path free. Taken must
    // look at the entry itself.
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(path("dangling.mp4")).constData()), 0);
    EXPECT_TRUE(outputplace::Taken(path("file.mp4")));
    EXPECT_TRUE(outputplace::Taken(path("folder.mp4")));
    EXPECT_TRUE(outputplace::Taken(path("dangling.mp4")));
    EXPECT_FALSE(outputplace::Taken(path("free.mp4")));
}

TEST_F(OutputPlaceTest, PrivateFolderIsANewFolderOfItsOwnBesideTheOutput)
{
    const outputplace::PrivateFolder first = outputplace::PrivateFolder::Make(path("anim.mp4"));
    const outputplace::PrivateFolder second = outputplace::PrivateFolder::Make(path("anim.mp4"));

    ASSERT_TRUE(first.isOpen()) << first.error().toStdString();
    ASSERT_TRUE(second.isOpen()) << second.error().toStdString();
    // Both were made for the same output, so only the suffix can keep them apart.
    EXPECT_NE(first.folder(), second.folder());
    const QRegularExpression name("^\\.anim\\.mp4\\.pellix-[A-Za-z0-9]{6}$");
    EXPECT_TRUE(name.match(QFileInfo(first.folder()).fileName()).hasMatch()) << first.folder().toStdString();
    EXPECT_EQ(QFileInfo(first.folder()).path(), m_folder.path());
    EXPECT_EQ(first.moviePath(), first.folder() + "/anim.mp4");
    struct stat info;
    // lstat does not follow links, so a link to a folder standing under this name would fail the
    // directory check below.
    ASSERT_EQ(::lstat(QFile::encodeName(first.folder()).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Nobody else may put anything in it, whatever the umask.
    EXPECT_EQ(info.st_mode & 07777, mode_t(0700));
    EXPECT_EQ(info.st_uid, ::geteuid());
    // The folder is empty: the encoder makes the movie itself, and nothing stands at the output path.
    EXPECT_TRUE(QDir(first.folder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    // The two entries are the two private folders. A file made early at the output path would be a
    // third.
    EXPECT_EQ(entries().size(), 2);
}

// Another user who may write in the output's folder can rename the private
// folder and put one of their own under its name: the movie is still written
// in, moved from and removed from the folder the run made.
TEST_F(OutputPlaceTest, TheMovieIsReachedThroughTheOpenFolderWhateverItsNameNowNames)
{
    outputplace::PrivateFolder made = outputplace::PrivateFolder::Make(path("anim.gif"));
    ASSERT_TRUE(made.isOpen()) << made.error().toStdString();
    // The folder is renamed, then a new one takes its old name, holding an anim.gif that links to
    // "victim". From here on, any access by the old name ends up in the wrong folder.
    const QString moved = path("moved-away");
    ASSERT_TRUE(QDir().rename(made.folder(), moved));
    ASSERT_TRUE(QDir().mkdir(made.folder()));
    ASSERT_EQ(::symlink(QFile::encodeName(path("victim")).constData(),
                        QFile::encodeName(made.folder() + "/anim.gif").constData()),
              0);

    // encoderPath() must lead to the folder that was opened. A write by the old name would follow
    // the link and create "victim"; instead the bytes must turn up under "moved-away".
    QFile movie(made.encoderPath());
    ASSERT_TRUE(movie.open(QIODevice::WriteOnly)) << made.encoderPath().toStdString();
    movie.write("this run's movie");
    movie.close();
    EXPECT_FALSE(QFileInfo::exists(path("victim")));
    EXPECT_EQ(read(moved + "/anim.gif"), "this run's movie");

    // Had the move gone by name, it would have put the link at the output path, and read() would
    // give its marker text, as "victim" does not exist.
    const outputplace::Move move = made.MoveIntoPlace(path("anim.gif"), outputplace::Replacing::Allowed);
    EXPECT_EQ(move.result, outputplace::Move::Result::Moved) << move.reason.toStdString();
    EXPECT_EQ(read(path("anim.gif")), "this run's movie");
    EXPECT_FALSE(QFileInfo::exists(path("victim")));
    // The folder under the old name is not this run's: it stays, as does the one moved away.
    EXPECT_EQ(made.Remove().toStdString(), "");
    // folder() still gives the old name after Remove(). The link is tested with isSymLink()
    // because exists() follows it and would answer false.
    EXPECT_TRUE(QFileInfo(made.folder() + "/anim.gif").isSymLink());
    EXPECT_TRUE(QFileInfo(moved).isDir());
}

TEST_F(OutputPlaceTest, RemoveTakesTheMovieAndTheFolder)
{
    outputplace::PrivateFolder with = outputplace::PrivateFolder::Make(path("anim.gif"));
    outputplace::PrivateFolder without = outputplace::PrivateFolder::Make(path("anim.gif"));
    ASSERT_TRUE(with.isOpen() && without.isOpen());
    // write() wants a name relative to the test folder, so just the last part of the private
    // folder's path is passed.
    write(QFileInfo(with.folder()).fileName() + "/anim.gif", "half a movie");

    // An empty text means success. One folder holds a movie and the other is empty, and both must
    // go; a PrivateFolder that was never made has nothing to remove and succeeds too.
    EXPECT_EQ(with.Remove().toStdString(), "");
    EXPECT_EQ(without.Remove().toStdString(), "");
    EXPECT_FALSE(with.isOpen());
    EXPECT_EQ(outputplace::PrivateFolder().Remove().toStdString(), "");
    EXPECT_TRUE(entries().isEmpty()) << entries().join(' ').toStdString();
}

// Make does not create missing parent folders: it fails with the system's reason, and the empty
// listing shows that "missing" was not made on the way.
TEST_F(OutputPlaceTest, NoPrivateFolderInAMissingFolder)
{
    const outputplace::PrivateFolder made = outputplace::PrivateFolder::Make(path("missing/anim.gif"));
    EXPECT_FALSE(made.isOpen());
    EXPECT_EQ(made.error().toStdString(), "No such file or directory");
    EXPECT_TRUE(entries().isEmpty());
}

// What stands at the output path when the finished movie is moved there.
enum class Before { Nothing, Movie, DanglingLink, Folder };

// One row of the move table. The reason is filled in for Failed alone: OutputExists says enough by
// itself and comes with an empty text.
struct MoveCase {
    const char* name;
    outputplace::Replacing replacing;
    Before before;
    outputplace::Move::Result result;
    const char* reason;
};

// Refused treats a link to nowhere as an existing output, just like a movie. Allowed replaces a
// movie but not a folder, since a file cannot be renamed over a folder.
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
    outputplace::PrivateFolder made = outputplace::PrivateFolder::Make(path("anim.mp4"));
    ASSERT_TRUE(made.isOpen()) << made.error().toStdString();
    const QString temporary = made.moviePath();
    write(QFileInfo(made.folder()).fileName() + "/anim.mp4", "this run's movie");
    const QString output = path("anim.mp4");
    // The output path is filled after the private folder was made, as when something appears there
    // during a run.
    switch (c.before) {
    case Before::Nothing: break;
    case Before::Movie: write("anim.mp4", "another run's movie"); break;
    case Before::DanglingLink: ASSERT_EQ(::symlink("nowhere", QFile::encodeName(output).constData()), 0); break;
    case Before::Folder: ASSERT_TRUE(QDir(m_folder.path()).mkpath("anim.mp4/inside")); break;
    }

    const outputplace::Move move = made.MoveIntoPlace(output, c.replacing);
    EXPECT_EQ(move.result, c.result);
    EXPECT_EQ(move.reason.toStdString(), c.reason);
    if (c.result == outputplace::Move::Result::Moved) {
        EXPECT_EQ(read(output), "this run's movie");
        // The movie was moved, not copied, so nothing is left under its temporary name.
        EXPECT_FALSE(QFileInfo::exists(temporary));
        return;
    }
    // The temporary file stays for its owner to remove; what was there stays as it was.
    EXPECT_EQ(read(temporary), "this run's movie");
    if (c.before == Before::Movie) {
        EXPECT_EQ(read(output), "another run's movie");
    } else if (c.before == Before::DanglingLink) {
        // symLinkTarget() gives an absolute path even for a relative link, so the expected
        // "nowhere" is made absolute as well.
        EXPECT_EQ(QFileInfo(output).symLinkTarget(), QFileInfo(path("nowhere")).absoluteFilePath());
    }
}

// gtest accepts only letters, digits and underscores in these names, and they must be unique.
// "replacing, nothing there" loses its comma, is split at the spaces with the empty part skipped,
// and becomes "ReplacingNothingThere".
INSTANTIATE_TEST_SUITE_P(OutputPlace, MoveIntoPlaceTest, ::testing::ValuesIn(kMoveCases),
                         [](const ::testing::TestParamInfo<MoveCase>& info) {
                             QString name = QString(info.param.name).replace(',', ' ');
                             QString camel;
                             for (const QString& word : name.split(' ', Qt::SkipEmptyParts))
                                 camel += word.left(1).toUpper() + word.mid(1);
                             return camel.replace('\'', "").toStdString();
                         });

// No movie is ever written here, so the move must report Failed with the system's text rather than
// OutputExists. Remove() must still succeed on the empty folder.
TEST_F(OutputPlaceTest, MissingTemporaryFileFailsWithTheSystemsReason)
{
    outputplace::PrivateFolder made = outputplace::PrivateFolder::Make(path("gone.gif"));
    ASSERT_TRUE(made.isOpen()) << made.error().toStdString();
    const outputplace::Move move = made.MoveIntoPlace(path("gone.gif"), outputplace::Replacing::Refused);
    EXPECT_EQ(move.result, outputplace::Move::Result::Failed);
    EXPECT_EQ(move.reason.toStdString(), "No such file or directory");
    EXPECT_EQ(made.Remove().toStdString(), "");
    EXPECT_TRUE(entries().isEmpty());
}

} // namespace
