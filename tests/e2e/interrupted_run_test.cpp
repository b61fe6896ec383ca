// End to end: a run stopped by SIGINT, SIGTERM or SIGHUP ends like a failed
// run (encoder stopped, staged copies and the unfinished movie removed, the
// log telling which signal) and then ends by that signal.

#include "support/E2eSupport.h"
#include "support/FakeEncoder.h"
#include "support/Media.h"
#include "support/RunLog.h"
#include "support/Snapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include <unistd.h>

using namespace e2e;

namespace {

// The processes whose command line mentions `text` (the encoder reads its
// frames from the workspace, so it names it).
QList<qint64> ProcessesMentioning(const QString& text)
{
    QList<qint64> found;
    const QByteArray needle = text.toUtf8();
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (isPid && pid != ::getpid() && ProcessAlive(pid)
            && ReadFile("/proc/" + entry + "/cmdline").replace('\0', ' ').contains(needle))
            found.append(pid);
    }
    return found;
}

::testing::AssertionResult EndedBy(const ToolRun& run, int signal)
{
    if (run.finished && run.exitStatus == QProcess::CrashExit && run.exitCode == signal)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected an end by signal " << signal << "; " << run.describe();
}

// The last lines of the log name the signal, and the job said where it stopped.
::testing::AssertionResult LogTellsTheStop(const QString& workFolder, const char* name)
{
    const QStringList messages = LogIn(workFolder);
    const QString stopped = QString("stopped by ") + name;
    if (messages.size() < 2 || messages.last() != kJob + "End" || messages[messages.size() - 2] != kJob + stopped)
        return ::testing::AssertionFailure() << "log ends:\n"
                                             << messages.mid(messages.size() - 6).join('\n').toStdString();
    return LogHoldsInOrder(messages,
                           {kCreator + "CreateAVI():" + stopped,
                            kCreator + "CreateAVI():" + stopped + ", no animation was made",
                            kJob + "CreateMovie():AVI creation failed"});
}

// ---------------------------------------------------------------------------
// With the real encoder: a long MP4 stopped while ffmpeg writes it.

struct SignalCase {
    const char* name;
    int signal;
    const char* signalName;
    bool toGroup; // the whole process group, as a terminal does; otherwise the tool alone
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

const SignalCase kSignalCases[] = {
    {"CtrlCToTheGroup", SIGINT, "SIGINT", true},
    {"TermToTheToolAlone", SIGTERM, "SIGTERM", false},
    {"HangUpToTheGroup", SIGHUP, "SIGHUP", true},
};

class StoppedEncodeTest : public ::testing::TestWithParam<SignalCase> {
protected:
    // A few frames of noise, which x264 encodes slowly; every test links them
    // into a long series.
    static void SetUpTestSuite()
    {
        s_frames = std::make_unique<QTemporaryDir>();
        QString errors;
        if (!GenerateFrames(s_frames->path(), Names("noise_%1.png", kDistinct),
                            "nullsrc=s=800x600:r=25,geq=r='random(1)*255':g='random(2)*255':b='random(3)*255'",
                            &errors))
            s_frames.reset();
    }
    static void TearDownTestSuite() { s_frames.reset(); }

    static constexpr int kDistinct = 6;
    static std::unique_ptr<QTemporaryDir> s_frames;
};

std::unique_ptr<QTemporaryDir> StoppedEncodeTest::s_frames;

TEST_P(StoppedEncodeTest, StoppedRunLeavesNothingAndEndsByTheSignal)
{
    const SignalCase& c = GetParam();
    ASSERT_TRUE(s_frames) << "the noise frames could not be made";
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    const int frames = 400;
    for (int k = 1; k <= frames; ++k) {
        const QString source = s_frames->filePath(QString("noise_%1.png").arg((k - 1) % kDistinct + 1));
        const QString frame = ws.in() + QString("/f_%1.png").arg(k, 3, 10, QChar('0'));
        ASSERT_EQ(::link(QFile::encodeName(source).constData(), QFile::encodeName(frame).constData()), 0);
    }
    const Tree sources = SnapshotTree(ws.in());
    const QString output = ws.out() + "/long.mp4";

    // setsid makes the tool the leader of a process group of its own, which the encoder joins.
    RunOptions options;
    options.workingDirectory = ws.root();
    const auto process = StartProgram(
        "setsid", {BuiltTool(), ws.work(), ws.in(), output, "-FR", "30", "-IMG_DIM", "800", "600"}, options);
    ASSERT_TRUE(process->waitForStarted(30000));
    const qint64 tool = process->processId();
    // The encoder has begun writing the movie beside the output: then it is stopped a second later.
    const auto writing = [&] {
        const QStringList temporary = TemporaryMoviesIn(ws.out());
        return !temporary.isEmpty() && QFileInfo(ws.out() + "/" + temporary.first() + "/long.mp4").size() > 0;
    };
    ASSERT_TRUE(WaitUntil([&] { return writing() || !ProcessAlive(tool); }, 120000));
    ASSERT_TRUE(ProcessAlive(tool)) << FinishProgram(*process).describe();
    QThread::msleep(1000);
    ASSERT_EQ(::kill(static_cast<pid_t>(c.toGroup ? -tool : tool), c.signal), 0);
    const ToolRun run = FinishProgram(*process);

    EXPECT_TRUE(EndedBy(run, c.signal));
    EXPECT_TRUE(WaitUntil([&] { return ProcessesMentioning(ws.root()).isEmpty(); }, 5000))
        << "an encoder is left running";
    EXPECT_EQ(ToStd(LeftInWorkFolder(ws.work())), ToStd(kWorkAfterEncoder));
    EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd({}));
    EXPECT_TRUE(SameTree(sources, SnapshotTree(ws.in())));
    EXPECT_TRUE(LogTellsTheStop(ws.work(), c.signalName));
}

INSTANTIATE_TEST_SUITE_P(RealEncoderStopped, StoppedEncodeTest, ::testing::ValuesIn(kSignalCases),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// With the fake encoder: stops that come while the frames are staged, and a
// signal the tool was started without.

class StoppedStagingTest : public ToolBesideFakeEncoder {};

// SIGTERM twice while a large series is staged: the second one does not cut
// the clean-up short, the encoder never starts, and an earlier movie at the
// output path (a GIF, which the run would replace) stays as it was.
TEST_F(StoppedStagingTest, StopWhileStagingRemovesTheCopiesAndKeepsAnEarlierMovie)
{
    const int frames = 50000;
    WriteFakeFrames(ws.in(), Names("frame_%1.png", frames));
    const QString output = ws.writeFile("out/anim.gif", "an earlier movie");
    RunOptions options;
    options.workingDirectory = ws.root();
    options.environment = fakeEnvironment(ws.work(), "gate");
    const auto process = StartProgram(tool, {ws.work(), ws.in(), output}, options);
    ASSERT_TRUE(process->waitForStarted(30000));
    const qint64 pid = process->processId();

    ASSERT_TRUE(WaitUntil(
        [&] { return QFileInfo::exists(ws.work() + "/_console_pltImgTemp_00001.png") || !ProcessAlive(pid); }));
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    const ToolRun run = FinishProgram(*process);

    EXPECT_TRUE(EndedBy(run, SIGTERM));
    EXPECT_TRUE(calls().isEmpty()) << "the encoder ran";
    EXPECT_EQ(ToStd(LeftInWorkFolder(ws.work())), ToStd({kLogName}));
    EXPECT_EQ(ReadFile(output).toStdString(), "an earlier movie");
    EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd({"anim.gif"}));
    EXPECT_EQ(QDir(ws.in()).count() - 2, uint(frames));
    EXPECT_TRUE(LogTellsTheStop(ws.work(), "SIGTERM"));
}

// A tool started with SIGINT ignored (a background job of a shell) keeps
// ignoring it and finishes its run.
TEST_F(StoppedStagingTest, SignalIgnoredAtTheStartStaysIgnored)
{
    WriteFakeFrames(ws.in(), Names("frame_%1.png", 3));
    RunOptions options;
    options.workingDirectory = ws.root();
    options.environment = fakeEnvironment(ws.work(), "gate");
    const auto process = StartProgram(
        "sh", {"-c", "trap '' INT; exec \"$0\" \"$@\"", tool, ws.work(), ws.in(), ws.out() + "/anim.avi"}, options);
    ASSERT_TRUE(process->waitForStarted(30000));
    ASSERT_TRUE(waitAtGate(1, *process));
    ASSERT_EQ(::kill(static_cast<pid_t>(process->processId()), SIGINT), 0);
    QThread::msleep(300);
    ASSERT_TRUE(releaseGate());
    const ToolRun run = FinishProgram(*process);

    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.toStdString(), kSuccessText);
}

} // namespace
