// Two runs at once. On different working folders they share an image folder
// and both make their animation. On one working folder the second job is
// turned away at once (the first holds the folder's lock), and neither it
// nor a later run given only the folder touches the first job's files.
// Runs are ordered by what the fake encoder records, never by time.

#include "support/E2eSupport.h"
#include "support/FakeEncoder.h"
#include "support/Media.h"
#include "support/RunLog.h"
#include "support/Snapshot.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace e2e;

namespace {

TEST(ConcurrentRuns, DifferentWorkingFoldersOnOneImageFolderBothSucceed)
{
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    const int frames = 12;
    QString errors;
    ASSERT_TRUE(GenerateFrames(ws.in(), Names("frame_%1.png", frames), kBarSource, &errors)) << errors.toStdString();
    const Tree sources = SnapshotTree(ws.in());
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
            << run.describe() << "\nlog:\n" << LogIn(folder).join('\n').toStdString();
        const Probe probe = ProbeVideo(output);
        EXPECT_TRUE(probe.errors.isEmpty()) << probe.errors.toStdString();
        EXPECT_EQ(probe.frames, frames);
        EXPECT_EQ(ToStd(LeftInWorkFolder(folder)), ToStd(kWorkAfterEncoder));
    }
    EXPECT_TRUE(SameTree(sources, SnapshotTree(ws.in())));
}

// The first job stays inside its encoder (the fake's gate) until the test
// releases it; meanwhile a second job and a run given only the working folder
// come and go. The frames are .jpeg, whose staged copies a sweep would remove.
class SharedWorkingFolderTest : public ToolBesideFakeEncoder {
protected:
    void TearDown() override
    {
        releaseGate();
        ToolBesideFakeEncoder::TearDown();
        if (first)
            FinishProgram(*first, 30000);
    }

    RunOptions options(const char* mode) const
    {
        RunOptions result;
        result.environment = fakeEnvironment(ws.work(), mode);
        result.environment.insert("PELLIX_ENCODER_TIMEOUT", "0");
        return result;
    }

    // The staged copies in the working folder, with their bytes.
    Tree staged() const
    {
        return Only(SnapshotTree(ws.work()),
                    [](const QString& name) { return name.startsWith("_console_pltImgTemp_"); });
    }

    std::unique_ptr<QProcess> first;
};

TEST_F(SharedWorkingFolderTest, SecondJobIsTurnedAwayAndTheFirstFinishesUntouched)
{
    // Enough frames that the first job's log outgrows a write buffer before its encoder runs.
    const int frames = 120;
    WriteFakeFrames(ws.in(), Names("frame_%1.jpeg", frames));
    const Tree sources = SnapshotTree(ws.in());

    first = StartProgram(tool, {ws.work(), ws.in(), ws.out() + "/first.avi"}, options("gate"));
    ASSERT_TRUE(waitAtGate(1, *first)) << "the first job's encoder never started\n" << FinishProgram(*first).describe();
    const Tree stagedBefore = staged();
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
    EXPECT_EQ(calls().size(), 1) << "the second job ran the encoder";
    EXPECT_TRUE(SameTree(stagedBefore, staged())) << "the first job's staged frames were touched";
    EXPECT_FALSE(QFile::exists(ws.out() + "/second.avi"));

    // Released, the first job ends as if alone.
    ASSERT_TRUE(releaseGate());
    const ToolRun firstRun = FinishProgram(*first);
    first.reset();
    ASSERT_TRUE(firstRun.normalExit()) << firstRun.describe();
    EXPECT_EQ(firstRun.out.toStdString(), kSuccessText) << firstRun.describe();
    EXPECT_EQ(ReadFile(ws.out() + "/first.avi").toStdString(), "fake encoder output of call 1\n");

    // Its encoder saw every frame staged, in order.
    const QList<EncoderCall> recorded = calls();
    ASSERT_EQ(recorded.size(), 1);
    for (int k = 1; k <= frames; ++k) {
        const FolderEntry* entry = recorded[0].entry(QString("_console_pltImgTemp_%1.jpeg").arg(k, 3, 10, QChar('0')));
        ASSERT_NE(entry, nullptr) << "frame " << k;
        EXPECT_EQ(entry->inode, InodeOf(ws.in() + QString("/frame_%1.jpeg").arg(k))) << "frame " << k;
    }

    // One log holds all three runs, each line whole; the turned-away runs say why.
    const QStringList messages = LogIn(ws.work());
    for (const QString& message : messages)
        EXPECT_FALSE(message.startsWith("MALFORMED")) << message.toStdString();
    EXPECT_EQ(messages.count(kJob + "CreateMovie():the working folder is in use by another run: " + ws.work()), 1);
    EXPECT_EQ(messages.count(kJob + "CleanTrails:skipped, the working folder is in use by another run"), 2);
    EXPECT_EQ(messages.count(kJob + "CreateMovie():AVI creation failed"), 1);
    EXPECT_EQ(messages.count(kCreator + "CreateAVI():End"), 1);
    EXPECT_EQ(messages.count(kJob + "End"), 3);

    EXPECT_EQ(ToStd(LeftInWorkFolder(ws.work())), ToStd(kWorkAfterEncoder));
    EXPECT_TRUE(SameTree(sources, SnapshotTree(ws.in())));
}

} // namespace
