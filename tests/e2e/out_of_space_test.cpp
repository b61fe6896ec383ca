// A working folder that runs out of space: a small tmpfs mounted for the
// test (root only; elsewhere the tests skip). The frames lie on another file
// system, so they are staged as copies. Either the copies do not fit, or they
// do and the animation written beside them does not. Both jobs must fail,
// with their staged copies and palette removed and the sources untouched.

#include "support/E2eSupport.h"
#include "support/FakeEncoder.h"
#include "support/Hardening.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <memory>

using namespace e2e;

namespace {

const QString kJob = "PellixAnimationConsole::";
const QString kCreator = "PellixAnimationConsole::p3dAviCreator::";
const QString kRunner = "PellixAnimationConsole::p3dAviCreator::RunExternalApp():";

class OutOfSpaceTest : public ::testing::Test {
protected:
    // Mounts a tmpfs of `size` bytes on tiny/ (the working folder), or skips.
    void mountTiny(qint64 size)
    {
        ASSERT_TRUE(ws.isValid());
        tiny = ws.makeDir("tiny");
        mount = std::make_unique<TmpfsMount>(tiny, size);
        if (!mount->mounted())
            GTEST_SKIP() << mount->error().toStdString() << " (the test needs root and a kernel that lets it mount)";
        if (DeviceOf(tiny) == DeviceOf(ws.in()))
            GTEST_SKIP() << "the tmpfs and the image folder share a device: frames would be linked, not copied";
    }

    // Fails the test when the log lacks these messages in this order ("text*": a prefix).
    void expectInLog(const QStringList& expected) const
    {
        const QStringList messages = LogMessages(tiny + "/" + kLogName);
        int next = 0;
        for (const QString& message : messages) {
            if (next < expected.size()
                && (expected[next].endsWith('*') ? message.startsWith(expected[next].chopped(1))
                                                 : message == expected[next]))
                ++next;
        }
        EXPECT_EQ(next, expected.size()) << "missing, in order: " << expected.value(next).toStdString()
                                         << "\nlog:\n" << messages.join('\n').toStdString();
    }

    Workspace ws;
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
    const QString bin = ws.makeDir("bin");
    const QString record = ws.makeDir("record");
    const QString tool = InstallToolCopy(bin);
    ASSERT_FALSE(tool.isEmpty());
    ASSERT_TRUE(InstallFakeEncoder(bin + "/ffmpeg"));
    for (int n = 1; n <= 5; ++n) {
        QByteArray bytes(frameSize, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
        ws.writeFile(QString("in/frame_%1.png").arg(n), bytes);
    }
    const QMap<QString, QByteArray> sources = Snapshot(ws.in());
    // The first frame whose copy finds no room.
    const int full = static_cast<int>(capacity / PagesFor(frameSize)) + 1;

    RunOptions options;
    options.environment = {{"FAKE_FFMPEG_RECORD", record}, {"FAKE_FFMPEG_WATCH", tiny}};
    const ToolRun run = RunProgram(tool, {tiny, ws.in(), ws.out() + "/anim.gif"}, options);
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.toStdString(), kFailureText) << run.describe();
    expectInLog({kCreator + QString("RenameTheImageFiles(): %1/_console_pltImgTemp_%2.png").arg(tiny).arg(full - 1),
                 kCreator + QString("RenameTheImageFiles():CopyFile failed: %1/frame_%2.png -> %3/_console_pltImgTemp_%2.png")
                                .arg(ws.in())
                                .arg(full)
                                .arg(tiny),
                 kJob + "CreateMovie():AVI creation failed"});
    EXPECT_TRUE(RecordedCalls(record).isEmpty());
    EXPECT_EQ(ToStd(LeftInWorkFolder(tiny)), ToStd({kLogName}));
    EXPECT_TRUE(SameFiles(sources, Snapshot(ws.in())));
}

struct MovieCase {
    const char* name;
    const char* output;
    std::vector<const char*> options;
};

void PrintTo(const MovieCase& c, std::ostream* out) { *out << c.name; }

const MovieCase kMovieCases[] = {
    {"Gif", "anim.gif", {}},
    {"Avi", "anim.avi", {}},
    {"Mp4", "anim.mp4", {"-IMG_DIM", "96", "72"}},
    {"Wmv", "anim.wmv", {}},
    {"MkvFallback", "anim.mkv", {}},
};

class MovieOutOfSpaceTest : public OutOfSpaceTest, public ::testing::WithParamInterface<MovieCase> {
};

// Frames of noise, staged as copies into the tmpfs, leave less room than the
// animation needs (each of these takes well over 100 KB, the room is 64 KB
// less what the log and the capture files take).
TEST_P(MovieOutOfSpaceTest, AnimationThatDoesNotFitFailsTheJob)
{
    const MovieCase& c = GetParam();
    ASSERT_TRUE(ws.isValid());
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
    const QMap<QString, QByteArray> sources = Snapshot(ws.in());

    QStringList args = {tiny, ws.in(), tiny + "/" + c.output};
    for (const char* option : c.options)
        args.append(option);
    const ToolRun run = RunProgram(BuiltTool(), args);
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.toStdString(), kFailureText)
        << run.describe() << "\nencoder:\n" << ReadFile(tiny + "/" + kStdErrName).toStdString();
    expectInLog({kCreator + "RenameTheImageFiles():End", kRunner + "failed: *",
                 kCreator + "CreateAVI():encoder failed, no animation was made",
                 kJob + "CreateMovie():AVI creation failed"});

    // Staged copies and palette are gone; what the encoder could write of the animation may stay.
    QStringList left = LeftInWorkFolder(tiny);
    left.removeAll(c.output);
    EXPECT_EQ(ToStd(left), ToStd({kLogName, kStdErrName, kStdOutName}));
    EXPECT_TRUE(SameFiles(sources, Snapshot(ws.in())));
}

INSTANTIATE_TEST_SUITE_P(OutOfSpace, MovieOutOfSpaceTest, ::testing::ValuesIn(kMovieCases),
                         [](const ::testing::TestParamInfo<MovieCase>& info) { return info.param.name; });

} // namespace
