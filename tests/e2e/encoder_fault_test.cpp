// Encoder faults beyond those of fake_encoder_test.cpp: an encoder that
// floods both of its output streams, and an encoder that is not there at all
// (nowhere, only a folder named ffmpeg, not under PELLIX_DIR either). Each
// row checks the console, the reason in the log, that the sources are
// untouched and that the working folder holds nothing of the job afterwards.

#include "support/E2eSupport.h"
#include "support/FakeEncoder.h"
#include "support/RunLog.h"
#include "support/Snapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace e2e;

namespace {

const qint64 kFlood = 50 * 1024 * 1024;

enum class Placement { Beside, Nowhere, FolderBeside };

struct FaultCase {
    const char* name;
    Placement encoder;  // the fake encoder beside the tool, nothing, or a folder named ffmpeg
    bool pellixDir;     // PELLIX_DIR names an empty folder (else it is unset)
    const char* mode;   // FAKE_FFMPEG_MODE
    const char* output; // in out/
    bool succeeds;
    QStringList log; // messages in this order; "@P@" stands for the PELLIX_DIR folder
    bool flooded;    // both capture files hold the encoder's 50 MiB
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

const QString kLocating = kCreator + "GetExternalAppPath():";
const QString kJobFailed = kJob + "CreateMovie():AVI creation failed";

const FaultCase kFaultCases[] = {
    {"FloodOfBothStreamsGif",
     Placement::Beside,
     false,
     "flood",
     "anim.gif",
     true,
     {kRunner + "done", kRunner + "done", kCreator + "CreateAVI():End"},
     true},
    {"FloodOfBothStreamsAvi",
     Placement::Beside,
     false,
     "flood",
     "anim.avi",
     true,
     {kRunner + "done", kCreator + "CreateAVI():End"},
     true},
    {"MissingEverywhereAvi",
     Placement::Nowhere,
     false,
     "ok",
     "anim.avi",
     false,
     {kLocating + "App is not available at local folder", kLocating + "PELLIX_DIR is not set", kJobFailed},
     false},
    {"MissingUnderPellixDirGif",
     Placement::Nowhere,
     true,
     "ok",
     "anim.gif",
     false,
     {kLocating + "PELLIX_DIR Path:@P@/PellixViewer/ffmpeg", kLocating + "App is missing", kJobFailed},
     false},
    {"OnlyAFolderNamedFfmpegMp4",
     Placement::FolderBeside,
     false,
     "ok",
     "anim.mp4",
     false,
     {kLocating + "App is not available at local folder", kLocating + "PELLIX_DIR is not set", kJobFailed},
     false},
};

// The tool copy in bin/; each row places the encoder itself.
class EncoderFaultTest : public ToolBesideFakeEncoder, public ::testing::WithParamInterface<FaultCase> {
protected:
    EncoderFaultTest()
        : ToolBesideFakeEncoder(Install::ToolOnly)
    {
    }
};

// The first bytes of the file, without reading it all.
QByteArray HeadOf(const QString& path, qint64 bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
}

TEST_P(EncoderFaultTest, ConsoleLogAndCleanUp)
{
    const FaultCase& c = GetParam();
    const QString pellixDir = ws.makeDir("pellix");
    ws.makeDir("pellix/PellixViewer");
    if (c.encoder == Placement::Beside) {
        ASSERT_TRUE(installEncoder());
    }
    if (c.encoder == Placement::FolderBeside) {
        ASSERT_TRUE(QDir().mkpath(bin + "/ffmpeg"));
    }
    WriteFakeFrames(ws.in(), {"frame_1.png", "frame_2.png", "frame_3.png"});
    const Tree sources = SnapshotTree(ws.in());

    RunOptions options;
    options.environment = fakeEnvironment(ws.work(), c.mode);
    if (c.pellixDir)
        options.environment.insert("PELLIX_DIR", pellixDir);
    const QString output = ws.out() + "/" + c.output;
    const ToolRun run = RunProgram(tool, {ws.work(), ws.in(), output}, options);

    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.exitCode, c.succeeds ? 0 : 1);
    EXPECT_EQ(run.out.toStdString(), c.succeeds ? kSuccessText : kFailureText) << run.describe();

    QStringList expected;
    for (const QString& line : c.log)
        expected.append(QString(line).replace("@P@", pellixDir));
    EXPECT_TRUE(LogHoldsInOrder(LogIn(ws.work()), expected));

    const QList<EncoderCall> recorded = calls();
    for (const EncoderCall& call : recorded)
        EXPECT_FALSE(ProcessAlive(call.pid)) << "the encoder (pid " << call.pid << ") is still running";
    EXPECT_EQ(recorded.size(), c.encoder != Placement::Beside ? 0 : QString(c.output).endsWith(".gif") ? 2 : 1);

    if (c.flooded) {
        // The capture files are files, not pipes: the encoder never blocks on them, and they hold it all.
        const QString errors = ws.work() + "/" + kStdErrName;
        const QString printed = ws.work() + "/" + kStdOutName;
        EXPECT_EQ(QFileInfo(errors).size(), kFlood);
        EXPECT_EQ(QFileInfo(printed).size(), kFlood);
        EXPECT_EQ(HeadOf(errors, 34).toStdString(), "fake encoder: standard error line\n");
        EXPECT_EQ(HeadOf(printed, 35).toStdString(), "fake encoder: standard output line\n");
    }

    // Nothing of the job is left: no staged copy, no palette; the sources are untouched.
    QStringList left = {kLogName};
    if (!recorded.isEmpty())
        left += {kStdErrName, kStdOutName};
    left.sort();
    EXPECT_EQ(ToStd(LeftInWorkFolder(ws.work())), ToStd(left));
    EXPECT_TRUE(SameTree(sources, SnapshotTree(ws.in())));
    if (!c.succeeds) {
        EXPECT_FALSE(QFile::exists(output));
    }
}

INSTANTIATE_TEST_SUITE_P(EncoderFaults, EncoderFaultTest, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

} // namespace
