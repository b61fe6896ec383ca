// Bad input of every kind, end to end. Each row hands the tool a working
// folder, an image folder, an output file or option values that it cannot
// take, or that are awkward to take, and checks what the user gets: the
// console text, the exit status, the log line that names the problem, the
// animation (decoded again where the real ffmpeg made it), and that nothing
// changed anywhere but the log, the encoder's capture files, the lock file
// and the animation itself: the sources are byte-identical and no staged
// copy or palette file is left.

#include "support/E2eSupport.h"
#include "support/FakeEncoder.h"
#include "support/Hardening.h"
#include "support/Media.h"
#include "support/RunLog.h"
#include "support/Snapshot.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace e2e;

namespace {

const QString kExitCodeFailure = kRunner + "failed: the encoder ended with exit code *";
const QString kEncoderFailed = kCreator + "CreateAVI():encoder failed, no animation was made";
const QString kJobFailed = kJob + "CreateMovie():AVI creation failed";
const int kLongArgument = 100000;

// What the log holds after the argument line when the image folder yields no frame.
const QStringList kNoFrameJob = {kJob + "CreateMovie():Start",
                                 kJob + "CreateMovie():Output is AVI ",
                                 kJob + "ParseCommandLineForAVI:Start",
                                 kJob + "ParseCommandLineForAVI:End",
                                 kJob + "CreateMovie():Make Movie from External Images",
                                 kCreator + "CreateAVI():Start",
                                 kCreator + "GetTheImages():Start",
                                 kCreator + "GetTheImages():End",
                                 kCreator + "CreateAVI():no frames found in *",
                                 kJobFailed,
                                 kJob + "CleanTrails:Start",
                                 kJob + "CleanTrails:End",
                                 kJob + "End"};

// The same when the image folder, as given, is not there.
QStringList MissingImageFolderJob(const QString& folder)
{
    QStringList lines = kNoFrameJob;
    lines[lines.indexOf(kCreator + "CreateAVI():no frames found in *")] =
        kCreator + "CreateAVI():the image folder " + folder + " does not exist";
    return lines;
}

enum class Encoder { Fake, Real };          // the fake beside a tool copy, or the built tool with ffmpeg
enum class Runner { Caller, Unprivileged }; // Unprivileged: permissions must count (nobody when root)
enum class Console { Success, Failure, Nothing };

// What a row arranges before the run and expects of it. Paths are relative to
// the scratch root unless they are arguments.
struct Scene {
    QString root;
    Encoder encoder = Encoder::Fake;
    QString setupError;

    QStringList args;                // the tool's arguments; the tool runs in the scratch root
    QString work = "work";           // the working folder; empty: no log may appear anywhere
    QString output = "out/anim.gif"; // the animation the run writes (or must not write)
    bool outputReplaced = false;     // an earlier file under the output's name may be replaced
    Console console = Console::Success;
    QString warning; // success: what standard error holds (an argument the tool does not use); empty: nothing
    // Messages the log holds in this order. "text*": a message starting with
    // text; "~text": a message containing text.
    QStringList log;
    bool wholeJobLog = false; // `log` is all the log holds after the argument line
    QStringList frames;       // success: the sources the encoder gets, in frame order
    QStringList fakeArgs;     // fake encoder: consecutive arguments of its first call
    QMap<QString, QString> environment;
    QList<QPair<QString, int>> modes; // permissions set last, as (path, mode)
    QStringList runnerOwns;           // paths the unprivileged runner must be able to write to

    QString at(const QString& relative) const { return root + "/" + relative; }
    void dir(const QString& relative) const { QDir().mkpath(at(relative)); }
    void file(const QString& relative, const QByteArray& bytes) const
    {
        QFile out(at(relative));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(bytes);
    }
    void link(const QString& relative, const QString& target) const { QFile::link(target, at(relative)); }

    // Frames in `folder` under `names`, given in frame order: images the real
    // ffmpeg reads, or distinct bytes for the fake.
    void addFrames(const QString& folder, const QStringList& names)
    {
        dir(folder);
        if (encoder == Encoder::Real) {
            QString errors;
            if (!GenerateFrames(at(folder), names, kBarSource, &errors))
                setupError = errors;
        } else {
            WriteFakeFrames(at(folder), names);
        }
        for (const QString& name : names)
            frames.append(folder + "/" + name);
    }
    void threeFrames() { addFrames("in", {"frame_1.png", "frame_2.png", "frame_3.png"}); }
    // The usual command line: working folder, in/ and the output, all absolute.
    void basicArgs(const QStringList& options = {}) { args = QStringList{at(work), at("in"), at(output)} + options; }
};

using Arrange = void (*)(Scene&);

struct BadInputCase {
    const char* name;
    Encoder encoder;
    Runner runner;
    Arrange arrange;
};

void PrintTo(const BadInputCase& c, std::ostream* out) { *out << c.name; }

QString Repeated(char c, int count) { return QString(count, QChar(c)); }

bool IsGif(const QString& output) { return output.endsWith(".gif", Qt::CaseInsensitive); }

// Whether user nobody's hard link to a file of root's is refused (fs.protected_hardlinks).
bool HardLinksToOthersFilesRefused()
{
    return RunsAsNobody() && ReadFile("/proc/sys/fs/protected_hardlinks").trimmed() == "1";
}

// The fake rows install the tool copy and the fake encoder; the real rows run
// the built tool, which finds the real ffmpeg beside it.
class BadInputTest : public ToolBesideFakeEncoder, public ::testing::WithParamInterface<BadInputCase> {
protected:
    BadInputTest()
        : ToolBesideFakeEncoder(Install::Nothing)
    {
    }

    void TearDown() override
    {
        ToolBesideFakeEncoder::TearDown();
        // Folders closed by a row would keep the scratch folder from going away.
        OpenToEveryone(ws.root());
        for (const auto& [path, mode] : scene.modes)
            ::chmod(QFile::encodeName(scene.at(path)).constData(), 0755);
    }

    Scene scene;
};

TEST_P(BadInputTest, ToolReportsItAndTouchesNothingElse)
{
    const BadInputCase& c = GetParam();
    QString program = BuiltTool();
    if (c.encoder == Encoder::Fake) {
        ASSERT_TRUE(installToolCopy());
        ASSERT_TRUE(installEncoder());
        program = tool;
    }
    scene.root = ws.root();
    scene.encoder = c.encoder;
    c.arrange(scene);
    ASSERT_TRUE(scene.setupError.isEmpty()) << scene.setupError.toStdString();
    if (c.runner == Runner::Unprivileged) {
        OpenToEveryone(ws.root());
        // The program as it will run (the tool copy or the built tool), in the opened workspace.
        const QString unavailable = UnprivilegedRunUnavailable(program, {ws.root()});
        if (!unavailable.isEmpty())
            GTEST_SKIP() << unavailable.toStdString();
        for (const QString& path : scene.runnerOwns + QStringList{"record"})
            ASSERT_TRUE(GiveToRunner(scene.at(path))) << path.toStdString();
    }
    for (const auto& [path, mode] : scene.modes)
        ASSERT_EQ(::chmod(QFile::encodeName(scene.at(path)).constData(), static_cast<mode_t>(mode)), 0)
            << path.toStdString();

    const Tree before = SnapshotTree(ws.root(), {"bin", "record"});
    RunOptions options;
    options.workingDirectory = ws.root();
    options.environment = fakeEnvironment(scene.work.isEmpty() ? ws.root() : scene.at(scene.work));
    options.environment.insert(scene.environment);
    const ToolRun run = c.runner == Runner::Unprivileged ? RunUnprivileged(program, scene.args, options)
                                                         : RunProgram(program, scene.args, options);
    const Tree after = SnapshotTree(ws.root(), {"bin", "record"});

    // Console and exit status.
    ASSERT_TRUE(run.normalExit()) << run.describe();
    EXPECT_EQ(run.exitCode, scene.console == Console::Success ? 0 : 1) << run.describe();
    const char* console = scene.console == Console::Success ? kSuccessText
        : scene.console == Console::Failure                 ? kFailureText
                                                            : "";
    EXPECT_EQ(run.out.toStdString(), console) << run.describe();
    // A failure tells why on standard error, in one line, with where the log is, or,
    // refused before it started, that nothing was written.
    if (scene.console == Console::Failure) {
        EXPECT_TRUE(run.err.startsWith("PellixAnimationConsole: ")
                    && (run.err.endsWith(")\n") || run.err.endsWith(". Nothing was written.\n"))
                    && run.err.count('\n') == 1)
            << run.describe();
    } else if (scene.console == Console::Success) {
        EXPECT_EQ(run.err.toStdString(), scene.warning.toStdString()) << run.describe();
    }

    // The log, or no log anywhere when the working folder cannot hold one.
    const QStringList messages = LogIn(scene.at(scene.work));
    if (scene.work.isEmpty()) {
        EXPECT_TRUE(LogFilesUnder(ws.root()).isEmpty()) << LogFilesUnder(ws.root()).join(", ").toStdString();
    } else if (scene.wholeJobLog) {
        const QStringList opening = LogOpening(program + " " + scene.args.join(' ') + " ");
        EXPECT_TRUE(LogMatches(messages, opening + scene.log));
    } else {
        EXPECT_TRUE(LogHoldsInOrder(messages, scene.log));
        for (const QString& message : messages)
            EXPECT_FALSE(message.startsWith("MALFORMED")) << message.toStdString();
    }

    // Nothing changed but what the run may write: sources intact, nothing staged or left over.
    QStringList mayAdd = {scene.output};
    QStringList mayChange;
    if (!scene.work.isEmpty()) {
        for (const char* name : {kLogName, kStdErrName, kStdOutName, kLockName})
            mayAdd.append(scene.work + "/" + name);
        for (const char* name : {kLogName, kStdErrName, kStdOutName})
            mayChange.append(scene.work + "/" + name);
    }
    if (scene.outputReplaced)
        mayChange.append(scene.output);
    const TreeChanges changes = CompareTrees(before, after);
    EXPECT_TRUE(changes.removed.isEmpty()) << changes.describe();
    for (const QString& path : changes.added)
        EXPECT_TRUE(mayAdd.contains(path)) << "left behind: " << path.toStdString() << "\n" << changes.describe();
    for (const QString& path : changes.changed)
        EXPECT_TRUE(mayChange.contains(path)) << "changed: " << path.toStdString() << "\n" << changes.describe();

    // What the encoder got, and what a viewer gets.
    const QList<EncoderCall> recorded = calls();
    const bool success = scene.console == Console::Success;
    if (c.encoder == Encoder::Fake) {
        // Two runs for a GIF, one otherwise; none where the job fails before the encoder.
        const int expectedCalls = !success ? 0 : IsGif(scene.output) ? 2 : 1;
        ASSERT_EQ(recorded.size(), expectedCalls) << run.describe();
        for (int n = 0; n < recorded.size(); ++n) {
            SCOPED_TRACE("encoder call " + std::to_string(n + 1));
            // Exactly the expected frames are staged, in frame order, under the names the pattern gives.
            const QStringList patternNames = NamesOfPattern(PatternOf(recorded[n].args), scene.frames.size());
            int staged = 0;
            for (const QString& name : recorded[n].names())
                staged += name.startsWith("_console_pltImgTemp_") ? 1 : 0;
            EXPECT_EQ(staged, scene.frames.size()) << recorded[n].names().join(", ").toStdString();
            for (int k = 0; k < scene.frames.size(); ++k) {
                const FolderEntry* entry = recorded[n].entry(patternNames.value(k));
                ASSERT_NE(entry, nullptr) << "frame " << k + 1 << " (" << patternNames.value(k).toStdString()
                                          << ") missing while the encoder ran";
                EXPECT_EQ(entry->cksum.toStdString(), Cksum(scene.at(scene.frames[k])).toStdString())
                    << "frame " << k + 1 << " should be " << scene.frames[k].toStdString();
            }
        }
        if (!scene.fakeArgs.isEmpty()) {
            ASSERT_FALSE(recorded.isEmpty());
            const QString joined = "\n" + recorded[0].args.join('\n') + "\n";
            EXPECT_TRUE(joined.contains("\n" + scene.fakeArgs.join('\n') + "\n"))
                << "first call: " << recorded[0].args.join(' ').toStdString();
        }
    }
    if (success && c.encoder == Encoder::Real) {
        const Probe probe = ProbeVideo(scene.at(scene.output));
        ASSERT_TRUE(probe.errors.isEmpty()) << probe.errors.toStdString();
        EXPECT_EQ(probe.frames, scene.frames.size());
    }
}

// ---------------------------------------------------------------------------
// Working folder

const BadInputCase kWorkingFolderCases[] = {
    {"Missing", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         s.threeFrames();
         s.work = "missing";
         s.basicArgs();
         s.work.clear();
         s.console = Console::Failure;
     }},
    {"NotWritable", Encoder::Fake, Runner::Unprivileged,
     [](Scene& s) {
         s.threeFrames();
         s.dir("work");
         s.basicArgs();
         // The runner's own folder: one of another user's is refused before the log.
         s.runnerOwns.append("work");
         s.modes.append({"work", 0555});
         s.work.clear(); // no log can be made there
         s.console = Console::Failure;
     }},
    {"NotWritableWithALogOfEarlierRuns", Encoder::Fake, Runner::Unprivileged,
     [](Scene& s) {
         s.threeFrames();
         s.dir("work");
         s.file("work/PellixMovieConsole_Log.txt", QByteArray());
         s.runnerOwns += QStringList{"work", "work/PellixMovieConsole_Log.txt"};
         s.modes.append({"work", 0555});
         s.basicArgs();
         s.console = Console::Failure;
         s.log = QStringList{kCreator + "RenameTheImageFiles():CopyFile failed: " + s.at("in/frame_1.png") + " -> "
                                 + s.at("work/_console_pltImgTemp_1.png"),
                             kJobFailed};
     }},
    {"RegularFile", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         s.threeFrames();
         s.file("work.txt", "a file, not a folder");
         s.work = "work.txt";
         s.basicArgs();
         s.work.clear();
         s.console = Console::Failure;
     }},
    {"PathTooLong", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         s.threeFrames();
         s.args = QStringList{s.at("work/") + Repeated('w', kLongArgument), s.at("in"), s.at(s.output)};
         s.work.clear();
         s.console = Console::Failure;
     }},
    {"SpacesGif", Encoder::Real, Runner::Caller,
     [](Scene& s) {
         s.threeFrames();
         s.work = "my work folder";
         s.dir(s.work);
         s.basicArgs();
     }},
    {"NonAsciiLettersMp4", Encoder::Real, Runner::Caller,
     [](Scene& s) {
         s.threeFrames();
         s.work = QString::fromUtf8("wörk_日本_Ω");
         s.dir(s.work);
         s.output = "out/anim.mp4";
         s.basicArgs({"-IMG_DIM", "64", "48"});
     }},
    {"PercentMkv", Encoder::Real, Runner::Caller,
     [](Scene& s) {
         s.threeFrames();
         s.work = "100%_wo%rk";
         s.dir(s.work);
         s.output = "out/anim.mkv";
         s.basicArgs();
     }},
    {"PercentFake", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         s.threeFrames();
         s.work = "100%_wo%rk";
         s.dir(s.work);
         s.output = "out/anim.avi";
         s.basicArgs();
         s.fakeArgs = QStringList{"-i", s.at("100%%_wo%%rk/_console_pltImgTemp_%1d.png")};
     }},
    {"LeadingDashAvi", Encoder::Real, Runner::Caller,
     [](Scene& s) {
         s.threeFrames();
         s.work = "-work";
         s.dir(s.work);
         s.output = "out/anim.avi";
         s.args = QStringList{"-work", "in", "out/anim.avi"};
     }},
    {"ColonWmv", Encoder::Real, Runner::Caller,
     [](Scene& s) {
         s.threeFrames();
         s.work = "w:k";
         s.dir(s.work);
         s.output = "out/anim.wmv";
         s.args = QStringList{"w:k", "in", "out/anim.wmv"};
     }},
};

INSTANTIATE_TEST_SUITE_P(WorkingFolder, BadInputTest, ::testing::ValuesIn(kWorkingFolderCases),
                         [](const ::testing::TestParamInfo<BadInputCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Image folder

const BadInputCase kImageFolderCases[] = {
    {"Missing", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         s.args = QStringList{s.at("work"), s.at("missing"), s.at(s.output)};
         s.console = Console::Failure;
         s.log = MissingImageFolderJob(s.args[1]);
         s.wholeJobLog = true;
     }},
    {"PathTooLong", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         s.threeFrames();
         s.args = QStringList{s.at("work"), s.at("in/") + Repeated('i', kLongArgument), s.at(s.output)};
         s.frames.clear();
         s.console = Console::Failure;
         s.log = MissingImageFolderJob(s.args[1]);
         s.wholeJobLog = true;
     }},
    {"Empty", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         s.basicArgs();
         s.console = Console::Failure;
         s.log = kNoFrameJob;
         s.wholeJobLog = true;
     }},
    {"HoldingNoImage", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         for (const char* name :
              {"notes.txt", "frame_1.png.txt", "png", ".hidden_1.png", "frame_2.PNG.bak", "frame_3.jpgx"})
             s.file(QString("in/") + name, "not an image of the series");
         s.dir("in/frame_4.png");
         s.file("in/frame_4.png/frame_5.png", "an image inside a subfolder");
         s.basicArgs();
         s.console = Console::Failure;
         s.log = kNoFrameJob;
         s.wholeJobLog = true;
     }},
    {"OnlySymbolicLinksToImages", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         s.addFrames("elsewhere", {"frame_1.png", "frame_2.png", "frame_3.png"});
         for (const char* name : {"frame_1.png", "frame_2.png", "frame_3.png"})
             s.link(QString("in/") + name, s.at(QString("elsewhere/") + name));
         s.frames.clear();
         s.basicArgs();
         s.console = Console::Failure;
         s.log = kNoFrameJob;
         s.wholeJobLog = true;
     }},
    {"OneImageOnlyGif", Encoder::Real, Runner::Caller,
     [](Scene& s) {
         s.addFrames("in", {"only.png"});
         s.basicArgs();
     }},
    {"UnreadableImage", Encoder::Real, Runner::Unprivileged,
     [](Scene& s) {
         s.threeFrames();
         s.output = "out/anim.avi";
         s.basicArgs();
         s.runnerOwns = QStringList{"work", "out"};
         s.modes.append({"in/frame_2.png", 0});
         s.console = Console::Failure;
         // Where the frame cannot be linked, its copy fails; a link is made, but the encoder cannot read it.
         if (HardLinksToOthersFilesRefused())
             s.log = QStringList{kCreator + "RenameTheImageFiles():CopyFile failed: " + s.at("in/frame_2.png") + " -> "
                                     + s.at("work/_console_pltImgTemp_2.png"),
                                 kJobFailed};
         else
             s.log = QStringList{kExitCodeFailure, kEncoderFailed, kJobFailed};
     }},
    {"SubfolderNamedLikeAnImage", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         s.addFrames("in", {"frame_1.png", "frame_3.png"});
         s.dir("in/frame_2.png");
         s.file("in/frame_2.png/frame_2.png", "inside the subfolder");
         s.basicArgs();
     }},
    {"SymbolicLinksToImagesNeverListed", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         s.file("pic_4.png", "an image elsewhere");
         s.threeFrames();
         s.link("in/frame_4.png", s.at("pic_4.png"));
         s.link("in/frame_0.png", s.at("in/frame_1.png"));
         s.link("in/frame_9.png", s.at("in/nowhere.png"));
         s.basicArgs();
     }},
    {"NamesWithSpacesQuotesNewlinesNonAscii", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         // Numbers 1, 2, 10: name order is not frame order.
         const QString stem = QString::fromUtf8("my \"shot\" it's\nü_日本 ");
         s.addFrames("in", {stem + "1.png", stem + "2.png", stem + "10.png"});
         s.basicArgs();
     }},
    {"NamesWithSpacesQuotesNewlinesNonAsciiGif", Encoder::Real, Runner::Caller,
     [](Scene& s) {
         const QString stem = QString::fromUtf8("my \"shot\" it's\nü_日本 ");
         s.addFrames("in", {stem + "1.png", stem + "2.png", stem + "10.png"});
         s.basicArgs();
     }},
};

INSTANTIATE_TEST_SUITE_P(ImageFolder, BadInputTest, ::testing::ValuesIn(kImageFolderCases),
                         [](const ::testing::TestParamInfo<BadInputCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Output file

// An earlier file under the output's name: a GIF replaces it, as its lists
// overwrite; every other type is refused at once, before anything is staged,
// and the file kept.
void ExistingOutput(Scene& s, const QString& output, const QStringList& options)
{
    s.threeFrames();
    s.output = output;
    s.file(output, "an earlier animation");
    s.basicArgs(options);
    if (IsGif(output)) {
        s.outputReplaced = true;
    } else {
        s.console = Console::Failure;
        s.log = QStringList{kCreator + "CreateAVI():the output " + s.at(output)
                                + " already exists: only a GIF replaces an existing file",
                            kJobFailed};
    }
}

// No movie can be made beside the output: the job fails before the encoder runs.
QStringList NoPlaceBeside(const Scene& s, const QString& reason)
{
    return {kCreator + "CreateAVI():the movie cannot be written beside " + s.at(s.output) + ": " + reason, kJobFailed};
}

const BadInputCase kOutputCases[] = {
    {"InMissingFolderGif", Encoder::Real, Runner::Caller,
     [](Scene& s) {
         s.threeFrames();
         s.output = "out/missing/anim.gif";
         s.basicArgs();
         s.console = Console::Failure;
         s.log = NoPlaceBeside(s, "No such file or directory");
     }},
    {"InFolderNotWritableAvi", Encoder::Real, Runner::Unprivileged,
     [](Scene& s) {
         s.threeFrames();
         s.output = "out/anim.avi";
         s.basicArgs();
         s.runnerOwns = QStringList{"work"};
         s.modes.append({"out", 0555});
         s.console = Console::Failure;
         s.log = NoPlaceBeside(s, "Permission denied");
     }},
    {"ExistingGifIsReplaced", Encoder::Real, Runner::Caller, [](Scene& s) { ExistingOutput(s, "out/anim.gif", {}); }},
    {"ExistingAviIsKept", Encoder::Real, Runner::Caller, [](Scene& s) { ExistingOutput(s, "out/anim.avi", {}); }},
    {"ExistingMp4IsKept", Encoder::Real, Runner::Caller,
     [](Scene& s) {
         ExistingOutput(s, "out/anim.mp4", {"-IMG_DIM", "64", "48"});
     }},
    {"ExistingWmvIsKept", Encoder::Real, Runner::Caller, [](Scene& s) { ExistingOutput(s, "out/anim.wmv", {}); }},
    {"ExistingMkvIsKept", Encoder::Real, Runner::Caller, [](Scene& s) { ExistingOutput(s, "out/anim.mkv", {}); }},
    {"SpacesGif", Encoder::Real, Runner::Caller,
     [](Scene& s) {
         s.threeFrames();
         s.output = "out/my new anim.gif";
         s.basicArgs();
     }},
    {"PercentAvi", Encoder::Real, Runner::Caller,
     [](Scene& s) {
         s.threeFrames();
         s.output = "out/100% frame%03d.avi";
         s.basicArgs();
     }},
    {"LeadingDashWmv", Encoder::Real, Runner::Caller,
     [](Scene& s) {
         s.threeFrames();
         s.output = "-anim.wmv";
         s.args = QStringList{s.at("work"), s.at("in"), "-anim.wmv"};
     }},
    {"ColonMp4", Encoder::Real, Runner::Caller,
     [](Scene& s) {
         s.threeFrames();
         s.output = "a:b.mp4";
         s.args = QStringList{s.at("work"), s.at("in"), "a:b.mp4", "-IMG_DIM", "64", "48"};
     }},
    {"NoExtension", Encoder::Real, Runner::Caller,
     [](Scene& s) {
         s.threeFrames();
         s.output = "out/anim";
         s.basicArgs();
         s.console = Console::Failure;
         s.log = QStringList{"~ -r 16 -reinit_filter 0 -i ", kExitCodeFailure, kEncoderFailed, kJobFailed};
     }},
    {"ExtensionOnlyGif", Encoder::Real, Runner::Caller,
     [](Scene& s) {
         s.threeFrames();
         s.output = "out/.gif";
         s.basicArgs();
     }},
    {"NameTooLongAvi", Encoder::Real, Runner::Caller,
     [](Scene& s) {
         s.threeFrames();
         s.output = "out/" + Repeated('o', kLongArgument) + ".avi";
         s.basicArgs();
         s.console = Console::Failure;
         s.log = NoPlaceBeside(s, "File name too long");
     }},
};

INSTANTIATE_TEST_SUITE_P(OutputFile, BadInputTest, ::testing::ValuesIn(kOutputCases),
                         [](const ::testing::TestParamInfo<BadInputCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Option values: a value outside the option's range is refused before anything
// is staged, naming the option, the value and the range; the time factors a
// GIF cannot play are refused by the job before the encoder.

const char* const kRateRange = "a whole number from 1 to 1000 (frames per second)";
const char* const kFactorRange = "a number above 0 (the time factor)";
const char* const kSizeRange =
    "two whole numbers from 0 to 16384 (width and height, as W H or WxH; 0 keeps the frames' own size)";

// A value the option cannot take: the parser refuses it, nothing is staged and no encoder runs.
void RefusedValue(Scene& s, const QString& output, const QStringList& options, const QString& reason)
{
    s.threeFrames();
    s.output = output;
    s.basicArgs(options);
    s.console = Console::Nothing;
    s.log = QStringList{kJob + "ParseCommandLineForAVI:" + reason, kJob + "CreateMovie():ParseCommandLine failed ",
                        kJob + "End"};
}

// A GIF at a factor it cannot play: the job fails before the encoder, saying why.
void TooFastForAGif(Scene& s, const QString& factor, const QString& said)
{
    s.threeFrames();
    s.basicArgs({"-SF", factor});
    s.console = Console::Failure;
    s.log = QStringList{kCreator + "CreateAVI():" + said + ": a GIF shows at most 50 frames per second", kJobFailed};
}

// A run of the fake encoder that receives the value as shown.
void PassedValue(Scene& s, const QString& output, const QStringList& options, const QStringList& shownAs)
{
    s.threeFrames();
    s.output = output;
    s.basicArgs(options);
    s.fakeArgs = shownAs;
}

const BadInputCase kOptionCases[] = {
    {"FrameRateZeroAvi", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         RefusedValue(s, "out/anim.avi", {"-FR", "0"}, QString("-FR 0 is not ") + kRateRange);
     }},
    // A GIF has no use for -FR, but a rate of 0 is refused all the same.
    {"FrameRateZeroGif", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         RefusedValue(s, "out/anim.gif", {"-FR", "0"}, QString("-FR 0 is not ") + kRateRange);
     }},
    {"FrameRateNegativeMp4", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         RefusedValue(s, "out/anim.mp4", {"-FR", "-5", "-IMG_DIM", "64", "48"}, QString("-FR -5 is not ") + kRateRange);
     }},
    {"FrameRateAbove2To31Avi", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         RefusedValue(s, "out/anim.avi", {"-FR", "2147483648"}, QString("-FR 2147483648 is not ") + kRateRange);
     }},
    {"FrameRateNonNumericWmv", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         RefusedValue(s, "out/anim.wmv", {"-FR", "ten"}, QString("-FR ten is not ") + kRateRange);
     }},
    {"FrameRateOf100000DigitsAvi", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         RefusedValue(s, "out/anim.avi", {"-FR", Repeated('9', kLongArgument)},
                      "-FR " + Repeated('9', kLongArgument) + " is not " + kRateRange);
     }},
    {"FrameRateHighestAvi", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         PassedValue(s, "out/anim.avi", {"-FR", "1000"}, {"-framerate", "1000"});
     }},
    {"FactorZeroMkv", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         RefusedValue(s, "out/anim.mkv", {"-SF", "0"}, QString("-SF 0 is not ") + kFactorRange);
     }},
    {"FactorNegativeMkv", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         RefusedValue(s, "out/anim.mkv", {"-SF", "-1.5"}, QString("-SF -1.5 is not ") + kFactorRange);
     }},
    {"FactorAbove2To31Mkv", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         PassedValue(s, "out/anim.mkv", {"-SF", "4294967296"},
                     {"-filter:v", "settb=AVTB,setpts=4.29497e+09*PTS,fps=16/4.29497e+09"});
     }},
    {"FactorNonNumericMkv", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         RefusedValue(s, "out/anim.mkv", {"-sf", "half"}, QString("-sf half is not ") + kFactorRange);
     }},
    // A GIF shows at most 50 frames per second (delays of 2 hundredths): refused before anything is staged.
    {"FactorBelowOneHalfGif", Encoder::Fake, Runner::Caller,
     [](Scene& s) { TooFastForAGif(s, "0.4", "-SF 0.4 is below 0.5"); }},
    // The range of -SF is checked first.
    {"FactorZeroGif", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         RefusedValue(s, "out/anim.gif", {"-SF", "0"}, QString("-SF 0 is not ") + kFactorRange);
     }},
    {"FactorNegativeGif", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         RefusedValue(s, "out/anim.gif", {"-SF", "-1"}, QString("-SF -1 is not ") + kFactorRange);
     }},
    {"FactorOneHalfGif", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         PassedValue(s, "out/anim.gif", {"-SF", "0.5"},
                     {"-vf", "settb=AVTB,setpts=0.5*PTS,fps=25/0.5,scale=-1:-1:flags=lanczos,palettegen"});
     }},
    {"FactorBeyondSinglePrecisionGif", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         RefusedValue(s, "out/anim.gif", {"-SF", "1e39"}, QString("-SF 1e39 is not ") + kFactorRange);
     }},
    {"SizeZeroMp4", Encoder::Real, Runner::Caller,
     [](Scene& s) {
         // The frames' own size for 0: the first frame's.
         s.threeFrames();
         s.output = "out/anim.mp4";
         s.basicArgs({"-IMG_DIM", "0", "0"});
         s.log = QStringList{"~ -vf scale=64:48:force_original_aspect_ratio=decrease,pad=64:48:", kRunner + "done"};
     }},
    {"SizeNegativeMp4", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         RefusedValue(s, "out/anim.mp4", {"-IMG_DIM", "0", "-5"}, QString("-IMG_DIM 0 -5 is not ") + kSizeRange);
     }},
    {"SizeNonNumericMp4", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         RefusedValue(s, "out/anim.mp4", {"-img-dim", "wide", "high"},
                      QString("-img-dim wide high is not ") + kSizeRange);
     }},
    {"SizeAbove2To31Mp4", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         RefusedValue(s, "out/anim.mp4", {"-IMG_DIM", "2147483648", "600"},
                      QString("-IMG_DIM 2147483648 600 is not ") + kSizeRange);
     }},
    {"SizeAsOneArgumentMp4", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         PassedValue(s, "out/anim.mp4", {"-IMG_DIM", "64x48"},
                     {"-vf",
                      "scale=64:48:force_original_aspect_ratio=decrease,pad=64:48:(ow-iw)/2:(oh-ih)/2:color=black:"
                      "eval=frame,setsar=1"});
     }},
    {"DanglingFactor", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         s.threeFrames();
         s.basicArgs({"-FR", "12", "-SF"});
         s.console = Console::Nothing;
         s.log = QStringList{kJob + "ParseCommandLineForAVI:option -SF is missing its value",
                             kJob + "CreateMovie():ParseCommandLine failed ", kJob + "End"};
     }},
    {"DanglingSize", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         s.threeFrames();
         s.basicArgs({"-img-dim"});
         s.console = Console::Nothing;
         s.log = QStringList{kJob + "ParseCommandLineForAVI:option -img-dim is missing its values",
                             kJob + "CreateMovie():ParseCommandLine failed ", kJob + "End"};
     }},
    {"UnknownArgumentOf100000Characters", Encoder::Fake, Runner::Caller,
     [](Scene& s) {
         s.threeFrames();
         s.basicArgs({Repeated('x', kLongArgument)});
         s.warning = "PellixAnimationConsole: ignored: " + Repeated('x', kLongArgument) + "\n";
         s.log = QStringList{"~ " + Repeated('x', kLongArgument) + " ", kCreator + "CreateAVI():End"};
     }},
};

INSTANTIATE_TEST_SUITE_P(OptionValue, BadInputTest, ::testing::ValuesIn(kOptionCases),
                         [](const ::testing::TestParamInfo<BadInputCase>& info) { return info.param.name; });

} // namespace
