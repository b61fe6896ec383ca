// The movie job run in-process with fake services: a runner that runs
// nothing but writes what an encoder would, a stop flag the test raises, a
// log that keeps its lines; the files are real, in a scratch folder. Every
// way the job can fail, and its one success, in a table.

#include "movie/MovieJob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using moviejob::FailureKind;

class FakeLog : public moviejob::JobLog {
public:
    void Line(const std::string& message) override { lines.push_back(message); }
    std::vector<std::string> lines;
};

// Asks for a stop once it has been asked `askedBeforeStop` times; never with -1.
class FakeStop : public moviejob::StopFlag {
public:
    int Received() override { return askedBeforeStop >= 0 && asked++ >= askedBeforeStop ? SIGTERM : 0; }
    int askedBeforeStop = -1;
    int asked = 0;
};

// A GIF of `images` 1x1 images, as the tool counts them from its blocks.
QByteArray GifOf(int images)
{
    QByteArray gif("GIF89a\001\000\001\000\000\000\000", 13);
    for (int k = 0; k < images; ++k)
        gif += QByteArray("\054\000\000\000\000\001\000\001\000\000\002\001\001\000", 14);
    return gif + ';';
}

QByteArray MovieBytesFor(const QString& output, int frames)
{
    return output.endsWith(".gif", Qt::CaseInsensitive) ? GifOf(frames) : QByteArray("a movie\n");
}

// Runs nothing: writes at the run's output what an encoder of every frame
// would, and says it wrote them; a test changes what it does.
class FakeRunner : public encoder::Runner {
public:
    encoder::RunOutcome Run(const encoder::RunRequest& request, const encoder::StopRequested& stop,
                            const encoder::ProgressShown&) override
    {
        requests.push_back(request);
        if (stop && stop())
            return Stopped();
        encoder::RunOutcome outcome = behave(request);
        // The real runner looks for a stop until the program has ended.
        outcome.stopRequested = outcome.stopRequested || (stop && stop());
        return outcome;
    }
    static encoder::RunOutcome Stopped()
    {
        encoder::RunOutcome outcome;
        outcome.stopRequested = true;
        return outcome;
    }

    int frames = 3;
    std::function<encoder::RunOutcome(const encoder::RunRequest&)> behave = [this](const encoder::RunRequest& r) {
        return Wrote(r, MovieBytesFor(r.output, frames), frames);
    };
    std::vector<encoder::RunRequest> requests;

    static encoder::RunOutcome Wrote(const encoder::RunRequest& request, const QByteArray& bytes, int frames)
    {
        QFile output(request.output);
        if (output.open(QIODevice::WriteOnly))
            output.write(bytes);
        encoder::RunOutcome outcome;
        outcome.expectedOutput = request.output;
        outcome.outputSize = bytes.size();
        outcome.framesReported = request.reportsFrameCount ? frames : -1;
        return outcome;
    }
};

// The real disk, but for a staging the test makes fail.
class ScriptedDisk : public moviejob::RealDisk {
public:
    staging::Staging Stage(const QStringList& sources, const QString& folder, const QString& extension,
                           const Stop& stop, const OnStaged& onStaged) override
    {
        if (stagingFailure.isEmpty())
            return RealDisk::Stage(sources, folder, extension, stop, onStaged);
        staging::Staging failed;
        failed.failure = stagingFailure;
        return failed;
    }
    QString stagingFailure;
};

// A scratch folder with three frames, an encoder beside the tool, and the
// job's description and fake services.
struct JobBench {
    bool Prepare()
    {
        if (!root.isValid())
            return false;
        work = Folder("work");
        in = Folder("in");
        out = Folder("out");
        const QString bin = Folder("bin");
        QFile encoder(bin + "/ffmpeg");
        if (!encoder.open(QIODevice::WriteOnly))
            return false;
        for (int k = 1; k <= 3; ++k)
            WriteFrame(in + QString("/f_%1.png").arg(k), k);
        spec.workFolder = work;
        spec.inputFolder = in;
        spec.outputFile = out + "/anim.avi";
        spec.logFile = work + "/PellixMovieConsole_Log.txt";
        spec.surroundings.toolFolder = bin;
        spec.surroundings.limitMs = -1;
        return true;
    }
    QString Folder(const QString& name) const
    {
        QDir(root.path()).mkpath(name);
        return root.path() + "/" + name;
    }
    static void WriteFrame(const QString& path, int shade)
    {
        QImage frame(8, 6, QImage::Format_RGB32);
        frame.fill(QColor(40 * shade, 20, 200 - 40 * shade));
        frame.save(path);
    }
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QStringList EntriesOf(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    moviejob::JobOutcome Run() { return moviejob::RunJob(spec, services); }
    std::string LogText() const
    {
        std::string text;
        for (const std::string& line : log.lines)
            text += line + "\n";
        return text;
    }

    ~JobBench()
    {
        // A name that is not valid UTF-8 is one QTemporaryDir cannot remove.
        ::unlink((QFile::encodeName(in) + "/f\xe9te_1.png").constData());
    }

    QTemporaryDir root;
    QString work, in, out;
    JobSpec spec;
    FakeLog log;
    FakeStop stop;
    FakeRunner runner;
    ScriptedDisk disk;
    progress::Line line;
    moviejob::JobServices services{log, stop, runner, disk, line};
};

class MovieJobTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(b.Prepare()); }
    JobBench b;
};

TEST_F(MovieJobTest, MakesTheMovieAndLeavesNothingOfItsOwn)
{
    const moviejob::JobOutcome outcome = b.Run();
    ASSERT_TRUE(outcome.made) << moviejob::MessageForUser(outcome).toStdString();
    EXPECT_FALSE(outcome.failure.has_value());
    EXPECT_EQ(moviejob::MessageForUser(outcome).toStdString(), "");
    EXPECT_TRUE(outcome.summary.startsWith(b.spec.outputFile + ": 3 frames")) << outcome.summary.toStdString();
    EXPECT_EQ(b.runner.requests.size(), 1u);
    EXPECT_EQ(b.EntriesOf(b.out), QStringList{"anim.avi"});
    // The captures stay, as the tool's files always do; no staged frame does.
    EXPECT_EQ(b.EntriesOf(b.work), (QStringList{"StdErrorFile_Movie.txt", "StdOutputFile_Movie.txt"}));
    EXPECT_EQ(b.log.lines.front(), "PellixAnimationConsole::p3dAviCreator::CreateAVI():Start");
    EXPECT_EQ(b.log.lines.back(), "PellixAnimationConsole::p3dAviCreator::CreateAVI():End");
}

struct FailureCase {
    const char* name;
    std::function<void(JobBench& b)> arrange;
    FailureKind kind;
    const char* toldContains; // what the user is told holds this
};

const FailureCase kFailureCases[] = {
    {"GifFactorTooSmall",
     [](JobBench& b) {
         b.spec.outputFile = b.out + "/anim.gif";
         b.spec.scaleFactor = 0.4f;
     },
     FailureKind::Setting, "a GIF shows at most 50 frames per second"},
    {"OutputOfImagesWithANumberField", [](JobBench& b) { b.spec.outputFile = b.out + "/anim%d.png"; },
     FailureKind::Setting, "holds a number field"},
    {"ImageNameNotUtf8",
     [](JobBench& b) {
         // Latin-1 bytes: written by their bytes, as no text names them.
         const int fd = ::open((QFile::encodeName(b.in) + "/f\xe9te_1.png").constData(), O_WRONLY | O_CREAT, 0644);
         ::close(fd);
     },
     FailureKind::ImageNames, "not valid UTF-8"},
    {"NoFrames",
     [](JobBench& b) {
         for (int k = 1; k <= 3; ++k)
             QFile::remove(b.in + QString("/f_%1.png").arg(k));
     },
     FailureKind::NoFrames, "no frames found in"},
    {"NoImageFolder", [](JobBench& b) { b.spec.inputFolder = b.in + "/missing"; }, FailureKind::NoFrames,
     "does not exist"},
    {"FramesOfTwoFormats", [](JobBench& b) { QImage(4, 4, QImage::Format_RGB32).save(b.in + "/f_4.jpg", "JPEG"); },
     FailureKind::Frames, "the encoder reads one format per series"},
    {"OutputIsAFrame", [](JobBench& b) { b.spec.outputFile = b.in + "/f_3.png"; }, FailureKind::Frames,
     "which the movie would overwrite"},
    {"OutputThere", [](JobBench& b) { b.Write(b.out + "/anim.avi", "an earlier movie"); }, FailureKind::OutputExists,
     "already exists"},
    {"StagingFails", [](JobBench& b) { b.disk.stagingFailure = "CopyFile failed: a -> b"; }, FailureKind::Staging,
     "CopyFile failed: a -> b"},
    {"ProductFrameMissing",
     [](JobBench& b) {
         for (int k : {1, 2, 4})
             b.WriteFrame(b.work + QString("/_pltImgTemp_%1.png").arg(k), k);
         b.spec.inputFolder = b.work;
         b.spec.pellixImages = true;
     },
     FailureKind::ProductFrames, "_pltImgTemp_3.png is missing"},
    {"NoEncoder", [](JobBench& b) { b.spec.surroundings.toolFolder = b.Folder("empty"); }, FailureKind::NoEncoder,
     "PELLIX_DIR is not set"},
    {"NoOutputFolder", [](JobBench& b) { b.spec.outputFile = b.out + "/missing/anim.avi"; }, FailureKind::NoPlace,
     "No such file or directory"},
    {"PaletteNameIsAFolder",
     [](JobBench& b) {
         b.spec.outputFile = b.out + "/anim.gif";
         b.Folder("work/_tlp_palette_.png");
     },
     FailureKind::OwnFile, "is a folder, not a regular file"},
    {"CaptureNameIsAFolder", [](JobBench& b) { b.Folder("work/StdErrorFile_Movie.txt"); }, FailureKind::Capture,
     "is a folder, not a regular file"},
    {"EncoderFails",
     [](JobBench& b) {
         b.runner.behave = [](const encoder::RunRequest&) {
             encoder::RunOutcome outcome;
             outcome.exitCode = 1;
             return outcome;
         };
     },
     FailureKind::Encoder, "exit code 1"},
    {"GifHoldsFewerFrames",
     [](JobBench& b) {
         b.spec.outputFile = b.out + "/anim.gif";
         b.runner.behave = [](const encoder::RunRequest& r) { return FakeRunner::Wrote(r, GifOf(1), -1); };
     },
     FailureKind::Movie, "1 of 3 frames"},
    {"FrameDrawnFromPartOfItsData",
     [](JobBench& b) {
         b.Write(b.in + "/f_2.png", QByteArray("\x89PNG\r\n\x1a\n", 8));
         b.runner.behave = [](const encoder::RunRequest& r) {
             encoder::RunOutcome outcome = FakeRunner::Wrote(r, "a movie", 3);
             outcome.partialFrame = "[png @ 0x1] inflate returned error -3";
             return outcome;
         };
     },
     FailureKind::Frame, "/in/f_2.png cannot be read"},
    {"AnotherMovieTookThePlace",
     [](JobBench& b) {
         const QString output = b.out + "/anim.avi";
         b.runner.behave = [output](const encoder::RunRequest& r) {
             QFile other(output);
             other.open(QIODevice::WriteOnly);
             other.write("another job's movie");
             return FakeRunner::Wrote(r, "a movie", 3);
         };
     },
     FailureKind::Move, "it appeared while this run was encoding"},
    {"StopWhileStaging", [](JobBench& b) { b.stop.askedBeforeStop = 1; }, FailureKind::Stopped, "stopped by SIGTERM"},
    {"StopWhileEncoding",
     [](JobBench& b) {
         // The signal comes while the encoder runs, and reaches it too.
         FakeStop* stop = &b.stop;
         b.runner.behave = [stop](const encoder::RunRequest&) {
             stop->askedBeforeStop = 0;
             encoder::RunOutcome killed;
             killed.crashed = true;
             return killed;
         };
     },
     FailureKind::Stopped, "stopped by SIGTERM"},
    {"RunnerThrows",
     [](JobBench& b) {
         b.runner.behave = [](const encoder::RunRequest&) -> encoder::RunOutcome {
             throw std::runtime_error("no more processes");
         };
     },
     FailureKind::Exception, "QProcess():Exception caught: no more processes"},
};

class MovieJobFailureTest : public MovieJobTest, public ::testing::WithParamInterface<FailureCase> {};

// Each way to fail: its kind, what the user is told, no movie at the output
// path, no staged frame and no private folder left.
TEST_P(MovieJobFailureTest, FailsWithItsKindAndLeavesNothingOfItsOwn)
{
    const FailureCase& c = GetParam();
    c.arrange(b);
    const QString output = b.spec.outputFile;
    const QByteArray before = JobBench::Read(output);
    const moviejob::JobOutcome outcome = b.Run();

    EXPECT_FALSE(outcome.made);
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_EQ(int(outcome.failure->kind), int(c.kind)) << outcome.failure->text.toStdString() << "\n" << b.LogText();
    const QString told = moviejob::MessageForUser(outcome);
    EXPECT_TRUE(told.contains(c.toldContains)) << told.toStdString();
    // The output path holds what it held, or what another job put there; no private folder stays.
    if (!before.isEmpty()) {
        EXPECT_EQ(JobBench::Read(output), before);
    } else if (output.startsWith(b.out)) {
        EXPECT_NE(JobBench::Read(output), MovieBytesFor(output, 3));
    }
    for (const QString& name : b.EntriesOf(b.out))
        EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
    for (const QString& name : b.EntriesOf(b.work))
        EXPECT_FALSE(name.startsWith("_console_pltImgTemp_")) << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(MovieJob, MovieJobFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// What the user is told is the diagnosis of the failed movie where there is
// one (here: a frame that holds text), not the encoder's failure that led to it.
TEST_F(MovieJobTest, TheDiagnosisIsWhatTheUserIsTold)
{
    b.Write(b.in + "/f_2.png", "text, not a picture");
    b.runner.behave = [](const encoder::RunRequest&) {
        encoder::RunOutcome outcome;
        outcome.exitCode = 1;
        return outcome;
    };
    const moviejob::JobOutcome outcome = b.Run();
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_EQ(int(outcome.failure->kind), int(FailureKind::Encoder));
    EXPECT_EQ(moviejob::MessageForUser(outcome), outcome.diagnosis);
    EXPECT_TRUE(outcome.diagnosis.contains(b.in + "/f_2.png is not a PNG image")) << outcome.diagnosis.toStdString();
}

TEST(MessageForUser, DiagnosisElseFirstFailureElseNothing)
{
    moviejob::JobOutcome outcome;
    EXPECT_EQ(moviejob::MessageForUser(outcome).toStdString(), "");
    outcome.failure = moviejob::Failure{FailureKind::Encoder, "the encoder ended with exit code 1"};
    EXPECT_EQ(moviejob::MessageForUser(outcome).toStdString(), "the encoder ended with exit code 1");
    outcome.diagnosis = "frame f_2.png cannot be read: cut short";
    EXPECT_EQ(moviejob::MessageForUser(outcome).toStdString(), "frame f_2.png cannot be read: cut short");
    outcome.made = true;
    EXPECT_EQ(moviejob::MessageForUser(outcome).toStdString(), "");
}

} // namespace
