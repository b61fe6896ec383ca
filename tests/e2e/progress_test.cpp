// The status line on a terminal: shown on standard error only when that is a
// terminal, overwritten in place, and cleared before the console text. The
// fake encoder waits at its gate where it would pause, until the test has
// seen the line it expects on the terminal.

#include "support/E2eSupport.h"
#include "support/FakeEncoder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace e2e;

const char* kClearLine = "\r\033[K";

QString ShellQuoted(const QStringList& words)
{
    QStringList quoted;
    for (QString word : words)
        quoted.append("'" + word.replace("'", "'\\''") + "'");
    return quoted.join(' ');
}

class ProgressTest : public ToolBesideFakeEncoder {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ToolBesideFakeEncoder::SetUp());
        WriteFakeFrames(ws.in(), {"f_1.png", "f_2.png", "f_3.png"});
    }

    void TearDown() override
    {
        releaseGate();
        ToolBesideFakeEncoder::TearDown();
    }

    QStringList toolArgs() const { return {tool, ws.work(), ws.in(), ws.out() + "/anim.gif"}; }

    // The tool under a pseudo-terminal, each encoder run held at the gate:
    // run `heldRun` until the terminal shows `awaited`, the others released at
    // once. Returns what the terminal received, both streams mixed.
    QByteArray runOnTerminal(const QString& mode, int heldRun, const QByteArray& awaited)
    {
        if (QStandardPaths::findExecutable("script").isEmpty())
            return QByteArray();
        RunOptions options;
        options.environment = fakeEnvironment(ws.work(), mode);
        options.environment.insert("FAKE_FFMPEG_GATE", "1");
        // A held encoder shows no progress; no time limit may stop it.
        options.environment.insert("PELLIX_ENCODER_TIMEOUT", "0");
        const int earlierCalls = calls().size();
        const std::unique_ptr<QProcess> terminal =
            StartProgram("script", {"-q", "-e", "-c", ShellQuoted(toolArgs()), "/dev/null"}, options);
        QByteArray screen;
        for (int run = 1; waitAtGate(earlierCalls + run, *terminal); ++run) {
            if (run == heldRun)
                ReadOutputUntil(*terminal, &screen, awaited);
            releaseGate(earlierCalls + run);
        }
        const ToolRun run = FinishProgram(*terminal);
        EXPECT_TRUE(run.normalExit()) << run.describe();
        return screen + run.out;
    }
};

TEST_F(ProgressTest, TerminalShowsStagingAndEncoderRunsThenClearsTheLine)
{
    struct Case {
        const char* mode;
        int run;                 // the encoder run during which the line is looked for
        const char* encoderLine; // how far that run is seen to be
    };
    const Case cases[] = {
        {"stats", 1, "Encoder run 1 of 2: frame 2 of 3, "},     // from ffmpeg's statistics line
        {"openframe", 1, "Encoder run 1 of 2: frame 3 of 3, "}, // from the frame file it has open
        {"slow", 2, "Encoder run 2 of 2: 3 frames, "},          // nothing to tell the position by
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const QByteArray shownLine = QByteArray(kClearLine) + c.encoderLine;
        const QByteArray screen = runOnTerminal(c.mode, c.run, shownLine);
        if (screen.isEmpty())
            GTEST_SKIP() << "the script command is not installed";
        EXPECT_TRUE(screen.contains(QByteArray(kClearLine) + "Staging frames: 3 of 3")) << Quote(screen);
        EXPECT_TRUE(screen.contains(shownLine)) << Quote(screen);
        // The line is cleared before the console text, which stays as it always is.
        const int text = screen.indexOf("\r\n\r\nAnimation created successfully!!!");
        ASSERT_GE(text, 0) << Quote(screen);
        EXPECT_TRUE(screen.left(text).endsWith(kClearLine)) << Quote(screen);
        // Then the summary: three frames of a GIF at 25 frames per second; the
        // fake's frames have no size a reader knows, so none is given.
        EXPECT_TRUE(screen.mid(text).endsWith("Animation created successfully!!!\r\n\r\nPellixAnimationConsole: "
                                              + QFile::encodeName(ws.out())
                                              + "/anim.gif: 3 frames, 0.12 s, 56 bytes\r\n"))
            << Quote(screen);
        QDir(ws.out()).remove("anim.gif");
    }
}

// A run stopped while the line shows leaves it standing and moves to the next
// line, so that the shell's prompt does not overwrite it.
TEST_F(ProgressTest, StoppedRunEndsTheLineWithANewline)
{
    if (QStandardPaths::findExecutable("script").isEmpty())
        GTEST_SKIP() << "the script command is not installed";
    RunOptions options;
    options.environment = fakeEnvironment(ws.work(), "stats");
    options.environment.insert("FAKE_FFMPEG_GATE", "1");
    options.environment.insert("PELLIX_ENCODER_TIMEOUT", "0");
    const std::unique_ptr<QProcess> terminal =
        StartProgram("script", {"-q", "-e", "-c", ShellQuoted(toolArgs()), "/dev/null"}, options);
    ASSERT_TRUE(waitAtGate(1, *terminal));
    const QByteArray shownLine = QByteArray(kClearLine) + "Encoder run 1 of 2: frame 2 of 3, ";
    QByteArray screen;
    ASSERT_TRUE(ReadOutputUntil(*terminal, &screen, shownLine)) << Quote(screen);
    // The tool is the encoder's parent.
    const QByteArray stat = ReadFile(QString("/proc/%1/stat").arg(calls().first().pid));
    const qint64 tool = stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
    ASSERT_GT(tool, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(tool), SIGTERM), 0);
    const ToolRun run = FinishProgram(*terminal);
    screen += run.out;

    const int text = screen.indexOf("\r\n\r\nFailed to create AVI");
    ASSERT_GE(text, 0) << Quote(screen);
    const QByteArray beforeText = screen.left(text);
    // The last thing drawn is the line itself, not a clearing of it, and a line break ends it.
    const int lastDrawn = beforeText.lastIndexOf(kClearLine);
    EXPECT_EQ(lastDrawn, beforeText.lastIndexOf(shownLine)) << Quote(screen);
    EXPECT_EQ(beforeText.indexOf('\r', lastDrawn + 1), beforeText.size() - 2) << Quote(screen);
    EXPECT_TRUE(beforeText.endsWith("\r\n")) << Quote(screen);
}

TEST_F(ProgressTest, PipesAndFilesGetNoProgressBytes)
{
    RunOptions options;
    options.environment = fakeEnvironment(ws.work(), "stats");
    const QStringList args = toolArgs();
    const ToolRun run = RunProgram(args.first(), args.mid(1), options);
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.out.toStdString(), kSuccessText);
    EXPECT_EQ(run.err.toStdString(), "");
}

} // namespace
