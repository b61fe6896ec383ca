/*
 * Runs encoder::RunWatched on a shell script in place of ffmpeg and checks the outcome it returns.
 * SetUp puts the script in a temporary folder, Request chooses its behaviour and builds the run,
 * and the tests then compare the outcome with the captures and records left in that folder. The
 * behaviour travels through environment variables of the test process, not through the request, so
 * Request has to come before the run it is meant for, and TearDown has to clear the variables
 * again.
 */
#include "movie/EncoderRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// The runner on its own, with the end-to-end tests' fake encoder as the
// program: it records each call in record/ and behaves as FAKE_FFMPEG_MODE says.
class EncoderRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here leaves SetUp at once, and gtest then skips the test body, so no
        // test runs with half a setup.
        ASSERT_TRUE(m_folder.isValid());
        const char* source = PELLIX_TEST_SOURCE_DIR;
        m_record = m_folder.filePath("record");
        ASSERT_TRUE(QDir().mkpath(m_record));
        m_program = m_folder.filePath("ffmpeg");
        ASSERT_TRUE(QFile::copy(QString(source) + "/tests/e2e/support/fake_ffmpeg.sh", m_program));
        // This replaces the whole permission set. A script needs the read bit as well as the
        // execute bit, because its interpreter opens the file to read it.
        ASSERT_TRUE(QFile::setPermissions(m_program, QFile::ReadOwner | QFile::ExeOwner));
        qputenv("FAKE_FFMPEG_RECORD", m_record.toUtf8());
        // A value inherited from the shell that started the tests would otherwise reach the
        // script.
        qunsetenv("FAKE_FFMPEG_WATCH");
    }
    void TearDown() override
    {
        // The environment belongs to the process, so what a test leaves set would reach the next
        // test run in it.
        qunsetenv("FAKE_FFMPEG_RECORD");
        qunsetenv("FAKE_FFMPEG_MODE");
        qunsetenv("FAKE_FFMPEG_SECONDS");
    }

    // The mode is set here and read when the program runs: of two requests built before the first
    // run, both would run in the second one's mode.
    encoder::RunRequest Request(const char* mode, int limitMs = 10000)
    {
        qputenv("FAKE_FFMPEG_MODE", mode);
        encoder::RunRequest request;
        request.program = m_program;
        // The output path goes in twice, as the program's last argument and as request.output, and
        // both must name the same file for outputExists and outputSize to describe what was
        // written.
        request.args = QStringList{"-i", "pattern", Output()};
        request.errorCapture = m_folder.filePath("err.txt");
        request.outputCapture = m_folder.filePath("out.txt");
        request.output = Output();
        request.limitMs = limitMs;
        return request;
    }
    QString Output() const { return m_folder.filePath("movie.mkv"); }
    // A file that cannot be opened reads as empty, so a missing record and an empty one look alike
    // to the caller.
    QByteArray Read(const char* name) const
    {
        QFile file(m_folder.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // True once the program of the first call is gone (ended and waited for).
    bool FirstCallIsGone() const
    {
        // A missing record gives 0, which must not reach kill: process id 0 means the caller's own
        // group. Signal 0 sends nothing and only asks whether the process exists. An ended child
        // that nobody has waited for still exists, so a failing kill also shows that it was waited
        // for.
        const pid_t pid = static_cast<pid_t>(Read("record/1.pid").trimmed().toLongLong());
        return pid > 0 && ::kill(pid, 0) != 0;
    }

    QTemporaryDir m_folder;
    QString m_record;
    QString m_program;
};

TEST_F(EncoderRunTest, EndsWithWhatTheProgramDidAndWrote)
{
    // Exit code and output are independent: "partial" fails but leaves 30 bytes, and "empty"
    // succeeds with a file of 0 bytes. An empty said is contained in any text, so those rows ask
    // nothing of the capture.
    const struct {
        const char* mode;
        int exitCode;
        bool outputExists;
        qint64 outputSize;
        const char* said; // in the error capture
    } cases[] = {
        {"ok", 0, true, 30, ""},
        {"exit1", 1, false, 0, "fake encoder: failing on purpose"},
        {"partial", 1, true, 30, "fake encoder: failing halfway"},
        {"empty", 0, true, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The cases share one output path. Without this, the 30 bytes of "ok" would still be there
        // for "exit1", which expects no file.
        QFile::remove(Output());
        const encoder::RunOutcome outcome = encoder::RunWatched(Request(c.mode));
        EXPECT_TRUE(outcome.started);
        EXPECT_FALSE(outcome.crashed);
        EXPECT_FALSE(outcome.stoppedWithoutProgress);
        EXPECT_FALSE(outcome.stopRequested);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.expectedOutput.toStdString(), Output().toStdString());
        EXPECT_EQ(outcome.outputExists, c.outputExists);
        EXPECT_EQ(outcome.outputSize, c.outputSize);
        EXPECT_TRUE(Read("err.txt").contains(c.said)) << Read("err.txt").toStdString();
    }
}

TEST_F(EncoderRunTest, ReadsWhatTheProgramSaidAboutItsFrames)
{
    encoder::RunRequest request = Request("stats");
    request.reportsFrameCount = true;
    EXPECT_EQ(encoder::RunWatched(request).framesReported, 2);
    // The program prints the same again. Only the request differs, and -1 stands for no count, as
    // 0 would be a count.
    request.reportsFrameCount = false;
    EXPECT_EQ(encoder::RunWatched(request).framesReported, -1);

    const encoder::RunOutcome undecoded = encoder::RunWatched(Request("undecoded"));
    EXPECT_EQ(undecoded.decodeError.toStdString(),
              "Error while decoding stream #0:0: Invalid data found when processing input");
    EXPECT_TRUE(undecoded.partialFrame.isEmpty());

    const encoder::RunOutcome cutShort = encoder::RunWatched(Request("cutshort"));
    EXPECT_EQ(cutShort.partialFrame.toStdString(), "EOI missing, emulating");
    EXPECT_TRUE(cutShort.decodeError.isEmpty());
}

TEST_F(EncoderRunTest, StandardInputIsTheNullDevice)
{
    encoder::RunWatched(Request("prompt"));
    EXPECT_EQ(Read("record/1.stdin").trimmed().toStdString(), "eof");
}

TEST_F(EncoderRunTest, CapturesAreTruncatedAndStandardOutputKeptApart)
{
    // The program writes nothing to standard error in this mode, so the capture ends up empty only
    // if the 10000 old bytes were cut off.
    QFile stale(m_folder.filePath("err.txt"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray(10000, 'x'));
    stale.close();
    qputenv("FAKE_FFMPEG_SECONDS", "1");
    const encoder::RunOutcome outcome = encoder::RunWatched(Request("chattyout"));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(Read("err.txt").isEmpty());
    EXPECT_EQ(Read("out.txt").toStdString(), "fake encoder: still working, second 1\n");
}

TEST_F(EncoderRunTest, StoppedWhenSilentPastTheLimitAndWaitedFor)
{
    for (const char* mode : {"hang", "stubborn"}) {
        SCOPED_TRACE(mode);
        // Starts the record afresh, so that record/1.pid holds the process id of this mode's run
        // and not that of the mode before.
        QDir(m_record).removeRecursively();
        QDir().mkpath(m_record);
        // Long enough for the fake to note its process id before it goes silent.
        const encoder::RunOutcome outcome = encoder::RunWatched(Request(mode, 2000));
        EXPECT_TRUE(outcome.stoppedWithoutProgress);
        EXPECT_FALSE(outcome.stopRequested);
        EXPECT_TRUE(FirstCallIsGone());
        EXPECT_EQ(encoder::RunFailureReason(outcome).toStdString(),
                  "the encoder made no progress for 2 s (raise the limit with PELLIX_ENCODER_TIMEOUT=SECONDS, 0 for "
                  "none)");
    }
}

TEST_F(EncoderRunTest, StoppedWhenAStopIsRequested)
{
    // Asked at every look; the stop comes once the fake has noted its process id.
    const QString pidFile = m_record + "/1.pid";
    // The size of a missing file is 0, so the condition stays false until the id is written.
    // FirstCallIsGone needs that id afterwards.
    const encoder::RunOutcome outcome =
        encoder::RunWatched(Request("hang", -1), [&] { return QFileInfo(pidFile).size() > 0; });
    EXPECT_TRUE(outcome.stopRequested);
    EXPECT_FALSE(outcome.stoppedWithoutProgress);
    EXPECT_TRUE(FirstCallIsGone());
    EXPECT_EQ(encoder::RunFailureReason(outcome).toStdString(), "the encoder was stopped on request");
}

TEST_F(EncoderRunTest, ProgressIsShownAtEveryLook)
{
    qputenv("FAKE_FFMPEG_SECONDS", "2");
    qint64 largestError = 0;
    int looks = 0;
    const encoder::RunOutcome outcome =
        encoder::RunWatched(Request("chatty"), {}, [&](const watchdog::Sample& sample, qint64) {
            ++looks;
            largestError = std::max(largestError, sample.errorCaptureSize);
        });
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_GT(looks, 0);
    EXPECT_GT(largestError, 0);
}

TEST_F(EncoderRunTest, ProgramThatCannotStart)
{
    encoder::RunRequest request = Request("ok");
    // The temporary folder is new and nothing creates this file, so the start itself has to fail.
    request.program = m_folder.filePath("no-such-program");
    const encoder::RunOutcome outcome = encoder::RunWatched(request);
    EXPECT_FALSE(outcome.started);
    EXPECT_FALSE(outcome.startError.isEmpty());
    EXPECT_FALSE(outcome.outputExists);
    EXPECT_TRUE(encoder::RunFailureReason(outcome).startsWith("the encoder could not be started: "));
}

} // namespace
