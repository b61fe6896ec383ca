// A working folder that runs out of space: a small tmpfs mounted for the
// test (root only; elsewhere the tests skip). The frames lie on another file
// system, so they are staged as copies. Either the copies do not fit, or they
// do and the animation written beside them does not. Both jobs must fail,
// with their staged copies and palette removed and the sources untouched.
// And an output folder on a file system of its own: the movie is made there,
// beside the output, and moved into place within it.

#include "support/E2eSupport.h"
#include "support/FakeEncoder.h"
#include "support/Hardening.h"
#include "support/Media.h"
#include "support/RunLog.h"
#include "support/Snapshot.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace e2e;

namespace {

// The workspace of the fake encoder, which a test installs where it needs it.
class OutOfSpaceTest : public ToolBesideFakeEncoder {
protected:
    OutOfSpaceTest()
        : ToolBesideFakeEncoder(Install::Nothing)
    {
    }

    // Mounts a tmpfs of `size` bytes on tiny/ (the working folder), or skips.
    void mountTiny(qint64 size)
    {
        tiny = ws.makeDir("tiny");
        mount = std::make_unique<TmpfsMount>(tiny, size);
        if (!mount->mounted())
            GTEST_SKIP() << mount->error().toStdString() << " (the test needs root and a kernel that lets it mount)";
        if (DeviceOf(tiny) == DeviceOf(ws.in()))
            GTEST_SKIP() << "the tmpfs and the image folder share a device: frames would be linked, not copied";
    }

    QString tiny;
    std::unique_ptr<TmpfsMount> mount; // unmounted before the workspace goes
};

TEST_F(OutOfSpaceTest, StagedCopiesThatDoNotFitFailTheJobAndAreRemoved)
{
    const qint64 capacity = 256 * 1024;
    const qint64 frameSize = 100000;
    mountTiny(capacity);
    if (IsSkipped())
        return;
    ASSERT_TRUE(installToolCopy());
    ASSERT_TRUE(installEncoder());
    for (int n = 1; n <= 5; ++n) {
        QByteArray bytes(frameSize, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
        ws.writeFile(QString("in/frame_%1.png").arg(n), bytes);
    }
    const Tree sources = SnapshotTree(ws.in());
    // The first frame whose copy finds no room.
    const int full = static_cast<int>(capacity / PagesFor(frameSize)) + 1;

    RunOptions options;
    options.environment = fakeEnvironment(tiny);
    const ToolRun run = RunProgram(tool, {tiny, ws.in(), ws.out() + "/anim.gif"}, options);
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.toStdString(), kFailureText) << run.describe();
    EXPECT_TRUE(LogHoldsInOrder(
        LogIn(tiny),
        {kCreator + QString("RenameTheImageFiles(): %1/_console_pltImgTemp_%2.png").arg(tiny).arg(full - 1),
         kCreator
             + QString("RenameTheImageFiles():CopyFile failed: %1/frame_%2.png -> %3/_console_pltImgTemp_%2.png")
                   .arg(ws.in())
                   .arg(full)
                   .arg(tiny),
         kJob + "CreateMovie():AVI creation failed"}));
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_EQ(ToStd(LeftInWorkFolder(tiny)), ToStd({kLogName}));
    EXPECT_TRUE(SameTree(sources, SnapshotTree(ws.in())));
}

struct MovieCase {
    const char* name;
    const char* output;
    std::vector<const char*> options;
};

void PrintTo(const MovieCase& c, std::ostream* out) { *out << c.name; }

const MovieCase kMovieCases[] = {
    {"Gif", "anim.gif", {}}, {"Avi", "anim.avi", {}},         {"Mp4", "anim.mp4", {"-IMG_DIM", "96", "72"}},
    {"Wmv", "anim.wmv", {}}, {"MkvFallback", "anim.mkv", {}},
};

class MovieOutOfSpaceTest : public OutOfSpaceTest, public ::testing::WithParamInterface<MovieCase> {};

// Frames of noise, staged as copies into the tmpfs, leave less room than the
// animation needs (each of these takes well over 100 KB, the room is 64 KB
// less what the log and the capture files take).
TEST_P(MovieOutOfSpaceTest, AnimationThatDoesNotFitFailsTheJob)
{
    const MovieCase& c = GetParam();
    QString errors;
    QStringList names;
    for (int n = 1; n <= 24; ++n)
        names.append(QString("frame_%1.png").arg(n));
    ASSERT_TRUE(GenerateFrames(ws.in(), names, kNoiseSource, &errors)) << errors.toStdString();
    qint64 staged = 0;
    for (const QString& name : names)
        staged += PagesFor(QFileInfo(ws.in() + "/" + name).size());
    mountTiny(staged + 64 * 1024);
    if (IsSkipped())
        return;
    const Tree sources = SnapshotTree(ws.in());

    const ToolRun run = RunProgram(BuiltTool(), QStringList{tiny, ws.in(), tiny + "/" + c.output} + ToQt(c.options));
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.toStdString(), kFailureText) << run.describe() << "\nencoder:\n"
                                                   << ReadFile(tiny + "/" + kStdErrName).toStdString();
    EXPECT_TRUE(LogHoldsInOrder(LogIn(tiny),
                                {kCreator + "RenameTheImageFiles():End", kRunner + "failed: *",
                                 kCreator + "CreateAVI():encoder failed, no animation was made",
                                 kJob + "CreateMovie():AVI creation failed"}));

    // Staged copies and palette are gone, and so is the part of the animation the encoder wrote beside
    // the output: nothing stands at the output path.
    EXPECT_EQ(ToStd(LeftInWorkFolder(tiny)), ToStd(kWorkAfterEncoder));
    EXPECT_TRUE(SameTree(sources, SnapshotTree(ws.in())));
}

INSTANTIATE_TEST_SUITE_P(OutOfSpace, MovieOutOfSpaceTest, ::testing::ValuesIn(kMovieCases),
                         [](const ::testing::TestParamInfo<MovieCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The output folder on another file system than the working folder

struct OtherFileSystemCase {
    const char* name;
    const char* output;
};

void PrintTo(const OtherFileSystemCase& c, std::ostream* out) { *out << c.name; }

const OtherFileSystemCase kOtherFileSystemCases[] = {{"Gif", "anim.gif"}, {"Mp4", "anim.mp4"}};

class OutputOnAnotherFileSystemTest : public ::testing::TestWithParam<OtherFileSystemCase> {};

TEST_P(OutputOnAnotherFileSystemTest, MovieIsMadeBesideTheOutputAndMovedThere)
{
    const OtherFileSystemCase& c = GetParam();
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    const TmpfsMount mount(ws.out(), 16 * 1024 * 1024);
    if (!mount.mounted())
        GTEST_SKIP() << mount.error().toStdString() << " (the test needs root and a kernel that lets it mount)";
    ASSERT_NE(DeviceOf(ws.out()), DeviceOf(ws.work()));
    QString errors;
    ASSERT_TRUE(GenerateFrames(ws.in(), Names("frame_%1.png", 12), kBarSource, &errors)) << errors.toStdString();
    const QString output = ws.out() + "/" + c.output;

    const ToolRun run = RunProgram(BuiltTool(), {ws.work(), ws.in(), output, "-IMG_DIM", "64", "48"});
    ASSERT_TRUE(run.normalExit()) << run.describe();
    const QStringList messages = LogIn(ws.work());
    EXPECT_EQ(run.out.toStdString(), kSuccessText) << run.describe() << messages.join('\n').toStdString();
    const Probe probe = ProbeVideo(output);
    EXPECT_TRUE(probe.errors.isEmpty()) << probe.errors.toStdString();
    EXPECT_EQ(probe.frames, 12);

    // The temporary file lay in the output's folder, on the output's file system.
    const QString movedPrefix = kCreator + "CreateAVI():moved ";
    const auto moved = std::find_if(messages.begin(), messages.end(),
                                    [&](const QString& message) { return message.startsWith(movedPrefix); });
    ASSERT_NE(moved, messages.end()) << messages.join('\n').toStdString();
    const QString movie = moved->mid(movedPrefix.size()).section(" to ", 0, 0);
    EXPECT_TRUE(IsTemporaryFor(movie, output)) << movie.toStdString();
    EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd({c.output}));
    EXPECT_EQ(ToStd(LeftInWorkFolder(ws.work())), ToStd(kWorkAfterEncoder));
}

INSTANTIATE_TEST_SUITE_P(RealEncoder, OutputOnAnotherFileSystemTest, ::testing::ValuesIn(kOtherFileSystemCases),
                         [](const ::testing::TestParamInfo<OtherFileSystemCase>& info) { return info.param.name; });

} // namespace
