// Two runs at once. On different working folders they share an image folder
// and both make their animation. On one working folder the second job is
// turned away at once (the first holds the folder's lock), and neither it
// nor a later run given only the folder touches the first job's files.
// Runs are ordered by what the fake encoder records, never by time.

#include "support/E2eSupport.h"
#include "support/FakeEncoder.h"
#include "support/Hardening.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>

using namespace e2e;

namespace {

const QString kJob = "PellixAnimationConsole::";
const QString kCreator = "PellixAnimationConsole::p3dAviCreator::";

QStringList Names(const char* format, int count)
{
    QStringList names;
    for (int k = 1; k <= count; ++k)
        names.append(QString::fromUtf8(format).arg(k));
    return names;
}

TEST(ConcurrentRuns, DifferentWorkingFoldersOnOneImageFolderBothSucceed)
{
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    const int frames = 12;
    QString errors;
    ASSERT_TRUE(GenerateFrames(ws.in(), Names("frame_%1.png", frames), kBarSource, &errors)) << errors.toStdString();
    const QMap<QString, QByteArray> sources = Snapshot(ws.in());
    const QString first = ws.makeDir("work one");
    const QString second = ws.makeDir("work two");

    auto gif = StartProgram(BuiltTool(), {first, ws.in(), ws.out() + "/one.gif"});
    auto mp4 = StartProgram(BuiltTool(), {second, ws.in(), ws.out() + "/two.mp4", "-IMG_DIM", "64", "48"});
    const ToolRun gifRun = FinishProgram(*gif);
    const ToolRun mp4Run = FinishProgram(*mp4);

    for (const auto& [run, folder, output] :
         {std::make_tuple(gifRun, first, ws.out() + "/one.gif"), std::make_tuple(mp4Run, second, ws.out() + "/two.mp4")}) {
        SCOPED_TRACE(output.toStdString());
        ASSERT_TRUE(run.normalExit()) << run.describe();
        EXPECT_EQ(run.out.toStdString(), kSuccessText)
            << run.describe() << "\nlog:\n" << LogMessages(folder + "/" + kLogName).join('\n').toStdString();
        const Probe probe = ProbeVideo(output);
        EXPECT_TRUE(probe.errors.isEmpty()) << probe.errors.toStdString();
        EXPECT_EQ(probe.frames, frames);
        EXPECT_EQ(ToStd(LeftInWorkFolder(folder)), ToStd({kLogName, kStdErrName, kStdOutName}));
    }
    EXPECT_TRUE(SameFiles(sources, Snapshot(ws.in())));
}

// The first job stays inside its encoder (the fake's gate) until the test
// releases it; meanwhile a second job and a run given only the working folder
// come and go. The frames are .jpeg, whose staged copies a sweep would remove.
class SharedWorkingFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ws.isValid());
        bin = ws.makeDir("bin");
        record = ws.makeDir("record");
        tool = InstallToolCopy(bin);
        ASSERT_FALSE(tool.isEmpty());
        ASSERT_TRUE(InstallFakeEncoder(bin + "/ffmpeg"));
    }

    void TearDown() override
    {
        QFile release(record + "/release");
        release.open(QIODevice::WriteOnly);
        for (const EncoderCall& call : RecordedCalls(record)) {
            if (ProcessAlive(call.pid))
                ::kill(static_cast<pid_t>(call.pid), SIGKILL);
        }
        if (first)
            FinishProgram(*first, 30000);
    }

    RunOptions options(const char* mode) const
    {
        RunOptions result;
        result.environment = {{"FAKE_FFMPEG_RECORD", record}, {"FAKE_FFMPEG_WATCH", ws.work()},
                              {"FAKE_FFMPEG_MODE", mode}, {"PELLIX_ENCODER_TIMEOUT", "0"}};
        return result;
    }

    // The staged copies in the working folder, with their bytes.
    QMap<QString, QByteArray> staged() const
    {
        QMap<QString, QByteArray> copies = Snapshot(ws.work());
        for (const QString& name : copies.keys()) {
            if (!name.startsWith("_console_pltImgTemp_"))
                copies.remove(name);
        }
        return copies;
    }

    Workspace ws;
    QString bin;
    QString record;
    QString tool;
    std::unique_ptr<QProcess> first;
};

TEST_F(SharedWorkingFolderTest, SecondJobIsTurnedAwayAndTheFirstFinishesUntouched)
{
    // Enough frames that the first job's log outgrows a write buffer before its encoder runs.
    const int frames = 120;
    const QStringList names = Names("frame_%1.jpeg", frames);
    for (const QString& name : names)
        ws.writeFile("in/" + name, "image bytes of " + name.toUtf8());
    const QMap<QString, QByteArray> sources = Snapshot(ws.in());

    first = StartProgram(tool, {ws.work(), ws.in(), ws.out() + "/first.avi"}, options("gate"));
    WaitUntil([&] { return QFile::exists(record + "/1.waiting") || !ProcessAlive(first->processId()); });
    ASSERT_TRUE(QFile::exists(record + "/1.waiting"))
        << "the first job's encoder never started\n" << FinishProgram(*first).describe();
    const QMap<QString, QByteArray> stagedBefore = staged();
    ASSERT_EQ(stagedBefore.size(), frames);

    // A second job on the same folder fails at once: the first is still held in its encoder.
    const ToolRun second = RunProgram(tool, {ws.work(), ws.in(), ws.out() + "/second.avi"}, options("ok"));
    ASSERT_TRUE(second.normalExit()) << second.describe();
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.out.toStdString(), kFailureText) << second.describe();

    // A run given only the working folder sweeps nothing while the job runs there.
    const ToolRun sweep = RunProgram(tool, {ws.work()}, options("ok"));
    ASSERT_TRUE(sweep.normalExit()) << sweep.describe();
    EXPECT_EQ(sweep.exitCode, 1);
    EXPECT_EQ(sweep.out.toStdString(), "") << sweep.describe();

    EXPECT_TRUE(ProcessAlive(first->processId())) << "the first job ended before it was released";
    EXPECT_EQ(RecordedCalls(record).size(), 1) << "the second job ran the encoder";
    EXPECT_TRUE(SameFiles(stagedBefore, staged())) << "the first job's staged frames were touched";
    EXPECT_FALSE(QFile::exists(ws.out() + "/second.avi"));

    // Released, the first job ends as if alone.
    QFile release(record + "/release");
    ASSERT_TRUE(release.open(QIODevice::WriteOnly));
    release.close();
    const ToolRun firstRun = FinishProgram(*first);
    first.reset();
    ASSERT_TRUE(firstRun.normalExit()) << firstRun.describe();
    EXPECT_EQ(firstRun.out.toStdString(), kSuccessText) << firstRun.describe();
    EXPECT_EQ(ReadFile(ws.out() + "/first.avi").toStdString(), "fake encoder output of call 1\n");

    // Its encoder saw every frame staged, in order.
    const QList<EncoderCall> calls = RecordedCalls(record);
    ASSERT_EQ(calls.size(), 1);
    for (int k = 1; k <= frames; ++k) {
        const FolderEntry* entry = calls[0].entry(QString("_console_pltImgTemp_%1.jpeg").arg(k, 3, 10, QChar('0')));
        ASSERT_NE(entry, nullptr) << "frame " << k;
        EXPECT_EQ(entry->inode, InodeOf(ws.in() + QString("/frame_%1.jpeg").arg(k))) << "frame " << k;
    }

    // One log holds all three runs, each line whole; the turned-away runs say why.
    const QStringList messages = LogMessages(ws.work() + "/" + kLogName);
    for (const QString& message : messages)
        EXPECT_FALSE(message.startsWith("MALFORMED")) << message.toStdString();
    EXPECT_EQ(messages.count(kJob + "CreateMovie():the working folder is in use by another run: " + ws.work()), 1);
    EXPECT_EQ(messages.count(kJob + "CleanTrails:skipped, the working folder is in use by another run"), 2);
    EXPECT_EQ(messages.count(kJob + "CreateMovie():AVI creation failed"), 1);
    EXPECT_EQ(messages.count(kCreator + "CreateAVI():End"), 1);
    EXPECT_EQ(messages.count(kJob + "End"), 3);

    EXPECT_EQ(ToStd(LeftInWorkFolder(ws.work())), ToStd({kLogName, kStdErrName, kStdOutName}));
    EXPECT_TRUE(SameFiles(sources, Snapshot(ws.in())));
}

} // namespace
