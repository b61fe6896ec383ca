// A stop that comes after the encoder's last run and the job's last check,
// while the job removes its staged copies, is obeyed before the movie takes
// its place: the output path keeps what it held. The job runs in this process
// beside the fake encoder, and its stop request is the gate: it asks to stop
// once the staged copies it saw are gone, with no timing involved.

#include "support/E2eSupport.h"
#include "support/FakeEncoder.h"
#include "support/RunLog.h"

#include "movie/p3dAviCreator.h"
#include "util/plUtils.h"

#include <QDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace e2e;

// The run log of this process in the folder, the log of an earlier test closed.
bool StartLogIn(const QString& folder)
{
    plUtils::m_Logfile.close();
    return plUtils::InitLog((folder + "/" + kLogName).toStdString(), true);
}

bool HoldsStagedCopies(const QString& folder)
{
    return !QDir(folder).entryList({"_console_pltImgTemp_*"}, QDir::Files).isEmpty();
}

// A workspace with the fake encoder in bin/, recording into record/, three
// frames in in/, and the run log of this process in work/.
class JobBesideFakeEncoder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ws.isValid());
        bin = ws.makeDir("bin");
        record = ws.makeDir("record");
        ASSERT_TRUE(InstallFakeEncoder(bin + "/ffmpeg"));
        qputenv("FAKE_FFMPEG_RECORD", QFile::encodeName(record));
        qputenv("FAKE_FFMPEG_MODE", "ok");
        WriteFakeFrames(ws.in(), Names("frame_%1.png", 3));
        ASSERT_TRUE(StartLogIn(ws.work()));
    }
    void TearDown() override
    {
        qunsetenv("FAKE_FFMPEG_RECORD");
        qunsetenv("FAKE_FFMPEG_MODE");
    }

    // The job of the three frames to `output`, the encoder beside it.
    void prepare(p3dAviCreator& job, const QString& output) const
    {
        job.m_sInputFolder = ws.in();
        job.m_sOutputFile = output;
        job.m_sWorkingFolder = ws.work();
        job.m_Settings.toolFolder = bin;
    }

    Workspace ws;
    QString bin;
    QString record;
};

struct StopCase {
    const char* name;
    const char* output;  // in out/
    const char* earlier; // what the output path holds before the run; nullptr: nothing
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

const StopCase kStopCases[] = {
    {"EarlierGifStays", "anim.gif", "an earlier animation"},
    {"NoMp4Stands", "anim.mp4", nullptr},
};

class StopBeforeMoveTest : public JobBesideFakeEncoder, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopBeforeMoveTest, LeavesTheOutputPathAsItWas)
{
    const StopCase& c = GetParam();
    const QString output = ws.out() + "/" + c.output;
    if (c.earlier)
        ws.writeFile(QString("out/") + c.output, c.earlier);

    p3dAviCreator job;
    prepare(job, output);
    bool copiesSeen = false;
    job.m_Settings.stopSignal = [&] {
        copiesSeen = copiesSeen || HoldsStagedCopies(ws.work());
        return copiesSeen && !HoldsStagedCopies(ws.work()) ? SIGTERM : 0;
    };

    EXPECT_FALSE(job.CreateAVI());

    EXPECT_EQ(job.m_sFailureReason.toStdString(), "stopped by SIGTERM");
    EXPECT_EQ(RecordedCalls(record).size(), QString(c.output).endsWith(".gif") ? 2 : 1);
    if (c.earlier) {
        EXPECT_EQ(ReadFile(output).toStdString(), c.earlier);
    }
    EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd(c.earlier ? QStringList{c.output} : QStringList{}));
    EXPECT_FALSE(HoldsStagedCopies(ws.work()));
    const QStringList messages = LogIn(ws.work());
    EXPECT_TRUE(LogHoldsInOrder(messages,
                                {kCreator + "CreateAVI():deleted 3 temp image files (created for ffmpeg)",
                                 kCreator + "CreateAVI():stopped by SIGTERM",
                                 kCreator + "CreateAVI():removed the unfinished output *",
                                 kCreator + "CreateAVI():stopped by SIGTERM, no animation was made"}))
        << messages.join('\n').toStdString();
    for (const QString& message : messages)
        EXPECT_FALSE(message.startsWith(kCreator + "CreateAVI():moved ")) << message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Job, StopBeforeMoveTest, ::testing::ValuesIn(kStopCases),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

// Without a stop the same job moves its movie into place only after its copies are gone.
TEST_F(JobBesideFakeEncoder, CopiesAreRemovedBeforeTheMovieIsMoved)
{
    p3dAviCreator job;
    prepare(job, ws.out() + "/anim.gif");
    EXPECT_TRUE(job.CreateAVI());

    EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd({"anim.gif"}));
    EXPECT_TRUE(LogHoldsInOrder(LogIn(ws.work()),
                                {kCreator + "CreateAVI():deleted 3 temp image files (created for ffmpeg)",
                                 kCreator + "CreateAVI():moved *", kCreator + "CreateAVI():End"}));
    // The summary a terminal is shown: the fake's frames have no size a reader knows.
    EXPECT_EQ(job.m_sMadeSummary.toStdString(), (ws.out() + "/anim.gif: 3 frames, 0.12 s, 56 bytes").toStdString());
}

} // namespace
