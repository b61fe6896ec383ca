// Only the run's own files, in any shared folder: another user who may write
// in the output folder cannot make the encoder write through a link; the
// clean-up removes only what the tool made; frames read again after a failed
// encode never hang the run or cost unbounded memory; pattern-shaped names are
// refused before anything is staged; the encoder dies with the tool, and an
// early stop leaves no start-up folder. Rows that need a second user need root
// (CI runs as root).

#include "support/DeclaredPng.h"
#include "support/E2eSupport.h"
#include "support/FakeEncoder.h"
#include "support/Hardening.h"
#include "support/Media.h"
#include "support/RunLog.h"
#include "support/Snapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace e2e;

namespace {

const uid_t kNobody = 65534;
const gid_t kNogroup = 65534;
const int kFrames = 12;

QString StderrLine(const QString& text) { return "PellixAnimationConsole: " + text; }

// ---------------------------------------------------------------------------
// A second user plants links in the output folder

// Another user (nobody) watching the output folder: wherever a name goes away
// it puts a link to the victim under it; a file that appears is replaced by
// such a link; a folder that appears is renamed away and one of its own, with
// a link under the output's name, is put in its place. All of it is tried,
// whatever fails, for as long as the planter lives.
class LinkPlanter {
public:
    LinkPlanter(const QString& folder, const QString& outputName, const QString& victim)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        const QByteArray watched = QFile::encodeName(folder);
        const QByteArray target = QFile::encodeName(victim);
        const QByteArray output = QFile::encodeName(outputName);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            Plant(watched, output, target, ready[1]);
        }
        ::close(ready[1]);
        char byte = 0;
        m_ready = m_pid > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 'y';
        ::close(ready[0]);
    }
    ~LinkPlanter()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    LinkPlanter(const LinkPlanter&) = delete;
    LinkPlanter& operator=(const LinkPlanter&) = delete;

    bool ready() const { return m_ready; }

private:
    // In the child: only system calls from here on.
    [[noreturn]] static void Plant(const QByteArray& folder, const QByteArray& output, const QByteArray& victim,
                                   int ready)
    {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0)
            ::_exit(1);
        const int watch = ::inotify_init1(0);
        if (watch < 0 || ::inotify_add_watch(watch, folder.constData(), IN_CREATE | IN_DELETE | IN_MOVED_FROM) < 0)
            ::_exit(1);
        [[maybe_unused]] const ssize_t told = ::write(ready, "y", 1);
        ::close(ready);
        alignas(inotify_event) char events[8192];
        char path[2048], other[4096], own[256] = "";
        int planted = 0;
        for (;;) {
            const ssize_t got = ::read(watch, events, sizeof events);
            if (got <= 0)
                ::_exit(0);
            for (char* at = events; at < events + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                at += sizeof(inotify_event) + event->len;
                // The tool's own names there are hidden; what the planter makes itself is passed over.
                if (event->len == 0 || event->name[0] != '.')
                    continue;
                if ((event->mask & IN_CREATE) && std::strcmp(event->name, own) == 0) {
                    own[0] = '\0';
                    continue;
                }
                std::snprintf(path, sizeof path, "%s/%s", folder.constData(), event->name);
                if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
                    ::symlink(victim.constData(), path);
                } else if (event->mask & IN_ISDIR) {
                    std::snprintf(other, sizeof other, "%s/stolen-%d", folder.constData(), ++planted);
                    ::rename(path, other);
                    std::snprintf(own, sizeof own, "%s", event->name);
                    ::mkdir(path, 0777);
                    std::snprintf(other, sizeof other, "%s/%s", path, output.constData());
                    ::symlink(victim.constData(), other);
                } else {
                    std::snprintf(other, sizeof other, "%s/planted-%d", folder.constData(), ++planted);
                    if (::symlink(victim.constData(), other) == 0)
                        ::rename(other, path);
                }
            }
        }
    }

    pid_t m_pid = -1;
    bool m_ready = false;
};

struct PlantedLinkCase {
    const char* name;
    const char* output;
    mode_t folderMode; // 0777, or a setgid folder of a team (nogroup) that nobody is in
    gid_t group;
};

const PlantedLinkCase kPlantedLinkCases[] = {
    {"GifInAnOpenFolder", "anim.gif", 0777, 0},
    {"Mp4InAnOpenFolder", "anim.mp4", 0777, 0},
    {"GifInATeamFolder", "anim.gif", 02775, kNogroup},
    {"Mp4InATeamFolder", "anim.mp4", 02775, kNogroup},
};

class PlantedLinkTest : public ::testing::TestWithParam<PlantedLinkCase> {};

// Whatever the other user manages, the victim stays byte for byte, and the
// run either made the movie or failed saying why.
TEST_P(PlantedLinkTest, EncoderNeverWritesThroughAnotherUsersLink)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to act as a second user (nobody)";
    const PlantedLinkCase& c = GetParam();
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    const QStringList frames = Names("frame_%1.png", kFrames);
    QString errors;
    ASSERT_TRUE(GenerateFrames(ws.in(), frames, kBarSource, &errors)) << errors.toStdString();
    const QString victim = ws.writeFile("precious.txt", "my precious notes\n");
    ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0600), 0);
    OpenToEveryone(ws.root());
    ASSERT_EQ(::chown(QFile::encodeName(ws.out()).constData(), 0, c.group), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(ws.out()).constData(), c.folderMode), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(ws.work()).constData(), 0700), 0);

    LinkPlanter planter(ws.out(), c.output, victim);
    ASSERT_TRUE(planter.ready()) << "the planter could not watch the output folder as nobody";
    const ToolRun run = RunProgram(BuiltTool(), {ws.work(), ws.in(), ws.out() + "/" + c.output});

    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(Quote(ReadFile(victim)), Quote("my precious notes\n")) << run.describe();
    EXPECT_TRUE(QFileInfo(victim).isFile() && !QFileInfo(victim).isSymLink());
    if (run.out == kSuccessText) {
        const Probe movie = ProbeVideo(ws.out() + "/" + c.output);
        EXPECT_EQ(movie.frames, kFrames) << movie.errors.toStdString();
    } else {
        EXPECT_TRUE(run.err.startsWith("PellixAnimationConsole: ")) << run.describe();
    }
}

INSTANTIATE_TEST_SUITE_P(SharedOutputFolder, PlantedLinkTest, ::testing::ValuesIn(kPlantedLinkCases),
                         [](const ::testing::TestParamInfo<PlantedLinkCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The clean-up removes only what the tool made

// Files people keep in a working folder, whose names carry the letters of the
// tool's marker.
const QStringList kUsersFiles = {"pltImg-notes.txt", "Report_PLTIMG.docx", "keep_pltimg.jpeg", "old_pltimg.mp4"};

struct CleanUpCase {
    const char* name;
    const char* mode;   // the fake encoder's
    QStringList frames; // in the image folder, or in the working folder with -PELLIX_IMAGES 1
    bool productFrames;
    const char* output; // "@W@" for the working folder
    bool made;
};

const CleanUpCase kCleanUpCases[] = {
    {"UsersFilesAfterSuccess", "ok", Names("f_%1.png", 3), false, "@O@/anim.gif", true},
    {"UsersFilesAfterFailure", "exit1", Names("f_%1.png", 3), false, "@O@/anim.gif", false},
    {"JpegProductFramesAfterSuccess", "ok", Names("_pltImgTemp_%1.jpeg", 3), true, "@O@/anim.avi", true},
    {"JpegProductFramesAfterFailure", "exit1", Names("_pltImgTemp_%1.jpeg", 3), true, "@O@/anim.avi", false},
    {"TiffProductFramesAfterSuccess", "ok", Names("_pltImgTemp_%1.tiff", 3), true, "@O@/anim.mp4", true},
    {"TiffProductFramesAfterFailure", "exit1", Names("_pltImgTemp_%1.tiff", 3), true, "@O@/anim.mp4", false},
    {"OutputNamedLikeTheMarker", "ok", Names("f_%1.png", 3), false, "@W@/holiday_pltimg.mp4", true},
};

class CleanUpTest : public ToolBesideFakeEncoder, public ::testing::WithParamInterface<CleanUpCase> {};

TEST_P(CleanUpTest, EverythingNotTheToolsOwnStays)
{
    const CleanUpCase& c = GetParam();
    for (const QString& name : kUsersFiles)
        ws.writeFile("work/" + name, "the user's own " + name.toUtf8() + "\n");
    WriteFakeFrames(c.productFrames ? ws.work() : ws.in(), c.frames);
    const Tree before = SnapshotTree(ws.work());
    const Tree sources = SnapshotTree(ws.in());
    const QString output = QString(c.output).replace("@W@", ws.work()).replace("@O@", ws.out());
    QStringList args = {ws.work(), c.productFrames ? ws.work() : ws.in(), output};
    if (c.productFrames)
        args += {"-PELLIX_IMAGES", "1"};

    RunOptions options;
    options.environment = fakeEnvironment(ws.work(), c.mode);
    const ToolRun run = RunProgram(tool, args, options);

    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.out.toStdString(), c.made ? kSuccessText : kFailureText) << run.describe();
    // Every entry that was there stays as it was; only the log, the captures and the lock come.
    const Tree after = SnapshotTree(ws.work());
    const TreeChanges changes = CompareTrees(before, after);
    EXPECT_TRUE(changes.removed.isEmpty() && changes.changed.isEmpty()) << changes.describe();
    EXPECT_TRUE(SameTree(sources, SnapshotTree(ws.in())));
    if (c.made) {
        EXPECT_TRUE(QFileInfo(output).isFile() && QFileInfo(output).size() > 0) << output.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(SharedWorkingFolder, CleanUpTest, ::testing::ValuesIn(kCleanUpCases),
                         [](const ::testing::TestParamInfo<CleanUpCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Frames read again after a failed encode

class FramesReadAgainTest : public ToolBesideFakeEncoder {};

// A frame in a shared image folder that becomes a FIFO while the encoder
// runs: the second reading names it instead of waiting on it for good.
TEST_F(FramesReadAgainTest, FifoSwappedInAfterTheEncodeIsNamedNotWaitedOn)
{
    const QStringList frames = Names("f_%1.png", 6);
    QString errors;
    ASSERT_TRUE(GenerateFrames(ws.in(), frames, kBarSource, &errors)) << errors.toStdString();
    RunOptions options;
    options.environment = fakeEnvironment(ws.work(), "undecoded");
    options.environment.insert("FAKE_FFMPEG_GATE", "1");
    const auto process = StartProgram(tool, {ws.work(), ws.in(), ws.out() + "/anim.mp4"}, options);
    ASSERT_TRUE(waitAtGate(1, *process)) << FinishProgram(*process).describe();
    const QString swapped = ws.in() + "/f_3.png";
    ASSERT_TRUE(QFile::remove(swapped));
    ASSERT_EQ(::mkfifo(QFile::encodeName(swapped).constData(), 0666), 0);
    ASSERT_TRUE(releaseGate(1));
    const ToolRun run = FinishProgram(*process, 60000);

    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.out.toStdString(), kFailureText) << run.describe();
    const QString named = "frame " + swapped + " cannot be read: it is a FIFO, not a regular file";
    EXPECT_TRUE(run.err.contains(StderrLine(named).toUtf8())) << run.describe();
    EXPECT_TRUE(LogIn(ws.work()).contains(kCreator + "CreateAVI():" + named));
}

// Resident memory at its peak of a program run to its end, the programs it
// waited for included, with its run.
struct MeasuredRun {
    int status = -1;
    long peakKb = -1;
    QByteArray err;
};

MeasuredRun RunMeasured(const QString& program, const QStringList& arguments)
{
    MeasuredRun measured;
    QTemporaryFile err;
    if (!err.open())
        return measured;
    std::vector<QByteArray> argBytes = {QFile::encodeName(program)};
    for (const QString& argument : arguments)
        argBytes.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& arg : argBytes)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envBytes;
    for (const QString& entry : ControlledEnvironment().toStringList())
        envBytes.push_back(entry.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& entry : envBytes)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(err.handle(), STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    rusage usage{};
    if (pid > 0 && ::wait4(pid, &measured.status, 0, &usage) == pid)
        measured.peakKb = usage.ru_maxrss;
    err.seek(0);
    measured.err = err.readAll();
    return measured;
}

// A PNG that declares 60000x60000 pixels among good frames: ffmpeg refuses
// it, and the second reading names it from its header, never decoding it.
TEST(FrameTooLarge, NamedFromItsHeaderWithoutDecodingIt)
{
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    const QStringList frames = Names("f_%1.png", kFrames);
    QString errors;
    ASSERT_TRUE(GenerateFrames(ws.in(), frames, kBarSource, &errors)) << errors.toStdString();
    ws.writeFile("in/f_6.png", PngDeclaring({60000, 60000}));

    const MeasuredRun run = RunMeasured(BuiltTool(), {ws.work(), ws.in(), ws.out() + "/anim.mp4"});

    ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
    const QString named = "frame " + ws.in()
        + "/f_6.png cannot be read: it is 60000x60000 pixels, more than the "
          "encoder takes";
    EXPECT_TRUE(run.err.contains(StderrLine(named).toUtf8())) << run.err.toStdString();
    EXPECT_GT(run.peakKb, 0);
    EXPECT_LT(run.peakKb, 200 * 1024) << "peak resident memory in kB";
    EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd({}));
}

// ---------------------------------------------------------------------------
// Pattern-shaped output names

class NumberFieldOutputTest : public ToolBesideFakeEncoder, public ::testing::WithParamInterface<const char*> {};

TEST_P(NumberFieldOutputTest, RefusedBeforeAnythingIsStaged)
{
    WriteFakeFrames(ws.in(), Names("f_%1.png", 3));
    const QString output = ws.out() + "/" + GetParam();
    RunOptions options;
    options.environment = fakeEnvironment(ws.work());
    const ToolRun run = RunProgram(tool, {ws.work(), ws.in(), output}, options);

    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.out.toStdString(), kFailureText) << run.describe();
    const QString reason = "the output " + output
        + " holds a number field (%d): ffmpeg would write an image sequence, one file per frame, not one animation; "
          "name the output without one";
    EXPECT_TRUE(run.err.contains(StderrLine(reason).toUtf8())) << run.describe();
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_EQ(ToStd(FolderEntries(ws.out())), ToStd({}));
    EXPECT_EQ(ToStd(LeftInWorkFolder(ws.work())), ToStd({kLogName}));
}

INSTANTIATE_TEST_SUITE_P(SharedOutputFolder, NumberFieldOutputTest,
                         ::testing::Values("anim%d.png", "frame%03d.jpg", "still%d.bmp"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return QString(info.param).replace('%', "").replace('.', '_').toStdString();
                         });

// ---------------------------------------------------------------------------
// Nothing outlives the tool

class ToolKilledTest : public ToolBesideFakeEncoder {};

// SIGKILL cannot be caught: the kernel ends the encoder with the tool.
TEST_F(ToolKilledTest, EncoderDiesWithTheTool)
{
    WriteFakeFrames(ws.in(), Names("f_%1.png", 3));
    RunOptions options;
    options.environment = fakeEnvironment(ws.work(), "hang");
    const auto process = StartProgram(tool, {ws.work(), ws.in(), ws.out() + "/anim.mp4"}, options);
    ASSERT_TRUE(WaitUntil([&] { return calls().size() == 1 && calls().first().pid > 0; }));
    const qint64 encoder = calls().first().pid;
    ASSERT_TRUE(ProcessAlive(encoder));
    ASSERT_EQ(::kill(static_cast<pid_t>(process->processId()), SIGKILL), 0);
    FinishProgram(*process);

    EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(encoder); }, 10000)) << "the encoder runs on as an orphan";
}

// A stop in the first moments of a run without a session (cron, ssh), while
// the start-up's private folder stands: nothing stays in the temporary folder.
TEST(EarlyStop, LeavesNoStartUpFolder)
{
    Workspace ws;
    ASSERT_TRUE(ws.isValid());
    const QString temporary = ws.makeDir("tmp");
    WriteFakeFrames(ws.in(), Names("f_%1.png", 3));
    RunOptions options;
    options.environment.insert("TMPDIR", temporary);
    for (int attempt = 0; attempt < 30; ++attempt) {
        const auto process = StartProgram(BuiltTool(), {ws.work(), ws.in(), ws.out() + "/anim.gif"}, options);
        ASSERT_TRUE(process->waitForStarted(30000));
        QThread::usleep(static_cast<unsigned long>(attempt) * 4000);
        ::kill(static_cast<pid_t>(process->processId()), SIGTERM);
        FinishProgram(*process);
        ASSERT_EQ(ToStd(FolderEntries(temporary)), ToStd({})) << "after a stop " << attempt * 4 << " ms in";
    }
}

} // namespace
