// The status line on a terminal: shown on standard error only when that is a
// terminal, overwritten in place, and cleared before the console text.

#include "support/E2eSupport.h"
#include "support/FakeEncoder.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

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

    QStringList toolArgs() const { return {tool, ws.work(), ws.in(), ws.out() + "/anim.gif"}; }

    // The tool under a pseudo-terminal: what the terminal received, both streams mixed.
    QByteArray runOnTerminal(const QString& mode)
    {
        if (QStandardPaths::findExecutable("script").isEmpty())
            return QByteArray();
        RunOptions options;
        options.environment = fakeEnvironment(ws.work(), mode);
        const ToolRun run = RunProgram("script", {"-q", "-e", "-c", ShellQuoted(toolArgs()), "/dev/null"}, options);
        EXPECT_TRUE(run.normalExit()) << run.describe();
        return run.out;
    }
};

TEST_F(ProgressTest, TerminalShowsStagingAndEncoderRunsThenClearsTheLine)
{
    struct Case {
        const char* mode;
        const char* encoderLine; // how far the first encoder run is seen to be
    };
    const Case cases[] = {
        {"stats", "Encoder run 1 of 2: frame 2 of 3, "},     // from ffmpeg's statistics line
        {"openframe", "Encoder run 1 of 2: frame 3 of 3, "}, // from the frame file it has open
        {"slow", "Encoder run 2 of 2: 3 frames, "},          // nothing to tell the position by
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const QByteArray screen = runOnTerminal(c.mode);
        if (screen.isEmpty())
            GTEST_SKIP() << "the script command is not installed";
        EXPECT_TRUE(screen.contains(QByteArray(kClearLine) + "Staging frames: 3 of 3")) << Quote(screen);
        EXPECT_TRUE(screen.contains(QByteArray(kClearLine) + c.encoderLine)) << Quote(screen);
        // The line is cleared before the console text, which stays as it always is.
        const int text = screen.indexOf("\r\n\r\nAnimation created successfully!!!");
        ASSERT_GE(text, 0) << Quote(screen);
        EXPECT_TRUE(screen.left(text).endsWith(kClearLine)) << Quote(screen);
        QDir(ws.out()).remove("anim.gif");
    }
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
