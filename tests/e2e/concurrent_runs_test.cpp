// Two runs at once. On different working folders they share an image folder
// and both make their animation, and when they write the same output, it is
// one job's whole movie. On one working folder the second job is turned away
// at once (the first holds the folder's lock), and neither it nor a later run
// given only the folder touches the first job's files.
// Runs are ordered by what the fake encoder records, never by time.

#include "support/E2eSupport.h"
#include "support/FakeEncoder.h"
#include "support/Media.h"
#include "support/RunLog.h"
#include "support/Snapshot.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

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

    for (const auto& [run, folder, output] : {std::make_tuple(gifRun, first, ws.out() + "/one.gif"),
                                              std::make_tuple(mp4Run, second, ws.out() + "/two.mp4")}) {
        SCOPED_TRACE(output.toStdString());
        ASSERT_TRUE(run.normalExit()) << run.describe();
        EXPECT_EQ(run.out.toStdString(), kSuccessText) << run.describe() << "\nlog:\n"
                                                       << LogIn(folder).join('\n').toStdString();
        const Probe probe = ProbeVideo(output);
        EXPECT_TRUE(probe.errors.isEmpty()) << probe.errors.toStdString();
        EXPECT_EQ(probe.frames, frames);
        EXPECT_EQ(ToStd(LeftInWorkFolder(folder)), ToStd(kWorkAfterEncoder));
    }
    EXPECT_TRUE(SameTree(sources, SnapshotTree(ws.in())));
}

// Two jobs, each in its own working folder as a render farm runs them, write
// the same output, started together, a few times over. Their frame counts
// differ, so the output tells whose movie it is. A GIF replaces: both
// succeed, and the output is the movie of the one that moved it there last.
// Any other type never replaces: the job that finished first keeps the place,
// the other fails saying the output already exists (before staging when the
// movie was there already). Either way the output decodes whole, and no
// temporary file stays beside it.
struct SameOutputCase {
    const char* name;
    const char* output;
    bool replaces;
};

void PrintTo(const SameOutputCase& c, std::ostream* out) { *out << c.name; }

const SameOutputCase kSameOutputCases[] = {
    {"Gif", "same.gif", true},
    {"Mp4", "same.mp4", false},
};

class SameOutputTest : public ::testing::TestWithParam<SameOutputCase> {};

TEST_P(SameOutputTest, OutputIsOneJobsWholeMovie)
{
    const SameOutputCase& c = GetParam();
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    struct Job {
        QString work, in;
        int frames;
    };
    const Job jobs[] = {{ws.makeDir("work a"), ws.makeDir("in a"), 40}, {ws.makeDir("work b"), ws.makeDir("in b"), 30}};
    for (const Job& job : jobs) {
        QString errors;
        ASSERT_TRUE(GenerateFrames(job.in, Names("f_%1.png", job.frames), kNoiseSource, &errors))
            << errors.toStdString();
    }
    const QString output = ws.out() + "/" + c.output;

    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Another type never replaces: each round starts without the movie.
        if (!c.replaces)
            QFile::remove(output);
        std::unique_ptr<QProcess> started[2];
        for (int j = 0; j < 2; ++j)
            started[j] = StartProgram(BuiltTool(), {jobs[j].work, jobs[j].in, output, "-IMG_DIM", "96", "72"});
        const ToolRun runs[2] = {FinishProgram(*started[0]), FinishProgram(*started[1])};

        QList<int> madeBy; // the jobs that report success
        for (int j = 0; j < 2; ++j) {
            ASSERT_TRUE(runs[j].normalExit()) << runs[j].describe();
            const QStringList messages = LogIn(jobs[j].work);
            const bool moved = std::any_of(messages.begin(), messages.end(), [&](const QString& message) {
                return message.startsWith(kCreator + "CreateAVI():moved ") && message.endsWith(" to " + output);
            });
            if (runs[j].out == kSuccessText) {
                madeBy.append(j);
                EXPECT_TRUE(moved) << messages.join('\n').toStdString();
            } else {
                EXPECT_EQ(runs[j].out.toStdString(), kFailureText) << runs[j].describe();
                EXPECT_TRUE(LogHoldsInOrder(messages,
                                            {kCreator + "CreateAVI():the output " + output + " already exists*",
                                             kJob + "CreateMovie():AVI creation failed"}))
                    << messages.join('\n').toStdString();
            }
            // The log is cleared for the next round.
            QFile::remove(jobs[j].work + "/" + kLogName);
        }
        ASSERT_EQ(madeBy.size(), c.replaces ? 2 : 1);

        const Probe probe = ProbeVideo(output);
        EXPECT_TRUE(probe.errors.isEmpty()) << probe.errors.toStdString();
        EXPECT_TRUE(probe.frames == jobs[0].frames || probe.frames == jobs[1].frames) << probe.frames;
        if (!c.replaces) {
            EXPECT_EQ(probe.frames, jobs[madeBy[0]].frames);
        }
        EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd({c.output}));
    }
}

INSTANTIATE_TEST_SUITE_P(RealEncoder, SameOutputTest, ::testing::ValuesIn(kSameOutputCases),
                         [](const ::testing::TestParamInfo<SameOutputCase>& info) { return info.param.name; });

// The same with the fake encoder, whose gates decide which job finishes
// first: job A enters its movie's run, then job B; B is let go and ends, then
// A. A GIF is A's (the last to finish), any other type B's, and A fails
// without touching it. The fake writes a GIF of one image per frame handed
// over, and names its call in any other movie.
struct FinishingOrderCase {
    const char* name;
    const char* output;
    const char* modes; // per call: A's runs, then B's
    int gateA, gateB;  // the calls that wait at the gate: each job's movie run
    bool replaces;
};

void PrintTo(const FinishingOrderCase& c, std::ostream* out) { *out << c.name; }

const FinishingOrderCase kFinishingOrderCases[] = {
    {"GifOfTheJobThatFinishedLast", "same.gif", "ok,gate,ok,gate", 2, 4, true},
    {"AviOfTheJobThatFinishedFirst", "same.avi", "gate", 1, 2, false},
};

class FinishingOrderTest : public ToolBesideFakeEncoder, public ::testing::WithParamInterface<FinishingOrderCase> {
protected:
    void TearDown() override
    {
        releaseGate();
        ToolBesideFakeEncoder::TearDown();
        for (auto& job : jobs) {
            if (job)
                FinishProgram(*job, 30000);
        }
    }

    std::unique_ptr<QProcess> jobs[2];
};

TEST_P(FinishingOrderTest, OutputIsTheMovieOfTheJobTheTypeKeeps)
{
    const FinishingOrderCase& c = GetParam();
    const QString output = ws.out() + "/" + c.output;
    const int frames[2] = {3, 5};
    QString work[2];
    for (int j = 0; j < 2; ++j) {
        work[j] = ws.makeDir(QString("work %1").arg(j));
        const QString in = ws.makeDir(QString("in %1").arg(j));
        WriteFakeFrames(in, Names("frame_%1.png", frames[j]));
        RunOptions options;
        options.environment = fakeEnvironment(work[j], c.modes);
        options.environment.insert("PELLIX_ENCODER_TIMEOUT", "0");
        jobs[j] = StartProgram(tool, {work[j], in, output}, options);
        // One job enters its movie's run before the other starts: their calls never mix.
        ASSERT_TRUE(waitAtGate(j == 0 ? c.gateA : c.gateB, *jobs[j])) << FinishProgram(*jobs[j]).describe();
    }
    const QList<EncoderCall> recorded = calls();
    ASSERT_EQ(recorded.size(), c.gateB);
    const QString movieA = recorded[c.gateA - 1].movie;
    const QString movieB = recorded[c.gateB - 1].movie;
    EXPECT_TRUE(IsTemporaryFor(movieA, output)) << movieA.toStdString();
    EXPECT_TRUE(IsTemporaryFor(movieB, output)) << movieB.toStdString();
    EXPECT_NE(movieA, movieB);

    ASSERT_TRUE(releaseGate(c.gateB));
    const ToolRun runB = FinishProgram(*jobs[1]);
    jobs[1].reset();
    ASSERT_TRUE(releaseGate(c.gateA));
    const ToolRun runA = FinishProgram(*jobs[0]);
    jobs[0].reset();

    ASSERT_TRUE(runB.normalExit()) << runB.describe();
    ASSERT_TRUE(runA.normalExit()) << runA.describe();
    EXPECT_EQ(runB.out.toStdString(), kSuccessText) << runB.describe();
    const QStringList logA = LogIn(work[0]);
    if (c.replaces) {
        EXPECT_EQ(runA.out.toStdString(), kSuccessText) << runA.describe();
        // A GIF of A's three images: header, three image blocks, trailer.
        EXPECT_EQ(QFileInfo(output).size(), 13 + 3 * 14 + 1);
    } else {
        EXPECT_EQ(runA.out.toStdString(), kFailureText) << runA.describe();
        EXPECT_TRUE(logA.contains(kCreator + "CreateAVI():the output " + output
                                  + " already exists: it appeared while this run was encoding, and it stays"))
            << logA.join('\n').toStdString();
        EXPECT_TRUE(logA.contains(kCreator + "CreateAVI():removed the unfinished output " + movieA))
            << logA.join('\n').toStdString();
        EXPECT_EQ(ReadFile(output).toStdString(),
                  QString("fake encoder output of call %1\n").arg(c.gateB).toStdString());
    }
    EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd({c.output}));
    for (const QString& folder : work)
        EXPECT_EQ(ToStd(LeftInWorkFolder(folder)), ToStd(kWorkAfterEncoder));
}

INSTANTIATE_TEST_SUITE_P(FakeEncoder, FinishingOrderTest, ::testing::ValuesIn(kFinishingOrderCases),
                         [](const ::testing::TestParamInfo<FinishingOrderCase>& info) { return info.param.name; });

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
