#include "movie/p3dAviCreator.h"

#include "movie/EncoderCommand.h"
#include "movie/FrameChecks.h"
#include "movie/FrameNames.h"
#include "movie/Progress.h"
#include "movie/StagedCopies.h"
#include "movie/UnreadableFrame.h"
#include "movie/Watchdog.h"
#include "util/CleanTrails.h"
#include "util/FileState.h"
#include "util/plGlobals.h"
#include "util/plUtils.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include <unistd.h>

namespace {

const std::string kPrefix = "PellixAnimationConsole::p3dAviCreator::";
const char* const kPaletteName = "_tlp_palette_.png";
const int kTerminateGraceMs = 2000;

void Log(const std::string& operation, const std::string& event)
{
    plUtils::LogMsg(kPrefix + operation + "():" + event, false);
}

void Log(const std::string& operation, const QString& event) { Log(operation, event.toStdString()); }
void Log(const std::string& operation, const char* event) { Log(operation, std::string(event)); }

// A staged frame is a hard link to its source where the file system allows
// it (no frame bytes copied), and a copy otherwise.
bool PlaceStagedFrame(const QString& source, const QString& target)
{
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    return QFile::copy(source, target);
}

// Sources that a stale-target removal must never touch: frames whose own
// names look like staged copies (left in the input folder by an earlier run).
QSet<QString> SourcesNamedLikeCopies(const QStringList& sources)
{
    QSet<QString> named;
    for (const QString& source : sources) {
        if (QFileInfo(source).fileName().startsWith(framenames::kStagedPrefix))
            named.insert(QFileInfo(source).canonicalFilePath());
    }
    return named;
}

void StopEncoder(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(kTerminateGraceMs)) {
        process.kill();
        process.waitForFinished(-1);
    }
}

qint64 SizeOf(const QString& path)
{
    const std::optional<fsutil::FileState> state = fsutil::StateOf(path);
    return state ? state->size : -1;
}

// Where a run's progress shows: its two capture files, its output, and the
// frame file it has open.
struct RunFiles {
    QString errorCapture;
    QString outputCapture;
    QString output;
    QString framePrefix;
};

watchdog::Sample SampleOf(const RunFiles& files, qint64 pid)
{
    watchdog::Sample sample;
    sample.errorCaptureSize = SizeOf(files.errorCapture);
    sample.outputCaptureSize = SizeOf(files.outputCapture);
    sample.outputSize = SizeOf(files.output);
    sample.openFrame = progress::FrameOpenedByProcess(pid, files.framePrefix);
    return sample;
}

// Waits for the encoder to end, looking at it now and then; true when it
// ended, false when it showed no progress for `limitMs` (-1: never given up).
bool WaitForEncoder(QProcess& process, int limitMs, const RunFiles& files,
                    const std::function<void(const watchdog::Sample&, qint64)>& showProgress)
{
    const int sliceMs = 200;
    watchdog::Watchdog dog(limitMs);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (process.waitForFinished(sliceMs) || process.state() == QProcess::NotRunning)
            return true;
        const watchdog::Sample sample = SampleOf(files, process.processId());
        showProgress(sample, clock.elapsed());
        if (dog.Expired(sample, clock.elapsed()))
            return false;
    }
}

// The first line holding `marker` anywhere in the file, read in pieces so
// that a capture of any size costs little memory.
QByteArray FirstLineWith(const QString& path, const QByteArray& marker)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const qint64 piece = 1 << 20;
    QByteArray carried;
    while (!file.atEnd()) {
        const QByteArray text = carried + file.read(piece);
        const int at = text.indexOf(marker);
        if (at >= 0) {
            QByteArray line = text.mid(at);
            while (!file.atEnd() && line.indexOf('\n') < 0 && line.indexOf('\r') < 0 && line.size() < 4096)
                line += file.read(256);
            return line;
        }
        // Keep the end in case the marker straddles two pieces.
        carried = text.right(marker.size());
    }
    return QByteArray();
}

QByteArray TailOf(const QString& path, qint64 bytes = 4096)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    file.seek(std::max<qint64>(0, file.size() - bytes));
    return file.readAll();
}

// The encoder's limit; an unusable setting is noted in the log by the runs,
// which read it first, and not again by the movie check after them.
int TimeLimitMs(bool noteUnusable = true)
{
    bool valid = true;
    const int limit = encoder::EncoderTimeoutMs(std::getenv("PELLIX_ENCODER_TIMEOUT"), &valid);
    if (!valid && noteUnusable)
        Log("RunExternalApp", std::string("PELLIX_ENCODER_TIMEOUT is not a whole number of seconds, using the default of ")
                + std::to_string(encoder::kDefaultTimeoutSeconds) + " s");
    return limit;
}

// ffprobe comes with ffmpeg: beside the encoder first, then on the PATH.
QString ProbePath(const QString& encoderPath)
{
    const QString beside = QFileInfo(encoderPath).path() + "/ffprobe";
    if (QFileInfo(beside).isFile() && QFileInfo(beside).isExecutable())
        return beside;
    return QStandardPaths::findExecutable("ffprobe");
}

// The frames of the movie, counted by ffprobe without decoding them; on
// failure -1, with the reason in `error`.
int CountMovieFrames(const QString& probe, const QString& movie, int limitMs, QString* error)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(probe, encoder::PacketCountArgs(encoder::AsEncoderPath(movie)), QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        *error = "ffprobe could not be started: " + process.errorString();
        return -1;
    }
    if (!process.waitForFinished(limitMs)) {
        StopEncoder(process);
        *error = QString("ffprobe did not finish within %1 s").arg(limitMs / 1000);
        return -1;
    }
    const int count = encoder::PacketCount(process.readAllStandardOutput());
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && count >= 0)
        return count;
    const QString said = QString::fromUtf8(process.readAllStandardError()).simplified();
    *error = "ffprobe could not count them: " + (said.isEmpty() ? QString("it found no video stream") : said);
    return -1;
}

} // namespace

p3dAviCreator::p3dAviCreator()
    : m_fScaleFactor(1.0f), m_nFrameRate(16), m_nImageWidth(800), m_nImageHeight(600)
{
}

p3dAviCreator::~p3dAviCreator() = default;

bool p3dAviCreator::GetTheImages()
{
    Log("GetTheImages", "Start");
    m_CAEData.m_lstFramePaths.clear();
    m_CAEData.m_sImageFolder = m_sInputFolder;
    if (!m_CAEData.GetFilesFromDirectory())
        return false;
    if (!m_CAEData.GetCAEData())
        return false;
    Log("GetTheImages", "End");
    return true;
}

bool p3dAviCreator::CreateAVI()
{
    Log("CreateAVI", "Start");
    StagedCopies staged(m_TempImageFiles);
    if (!GetTheImages())
        return false;
    const QStringList& found = m_CAEData.m_lstFramePaths;
    if (found.isEmpty())
        return false;
    if (const auto mismatch = framechecks::FirstFrameOfAnotherFormat(found)) {
        Log("CreateAVI", framechecks::FormatMismatchText(*mismatch));
        return false;
    }
    if (!m_bPellixImages && !RenameTheImageFiles())
        return false;

    QString pattern;
    GetTheInputFormatFor_ffmpeg(pattern);
    if (m_bPellixImages) {
        const QString problem = framechecks::ProductFrameProblem(found, m_sWorkingFolder, m_nPatternWidth,
                                                                 m_sPatternExtension, fsutil::StateOf);
        if (!problem.isEmpty()) {
            Log("CreateAVI", problem);
            return false;
        }
    }
    const std::string extension = pxGlobals::GetFileExtn(m_sOutputFile.toStdString());

    const QString encoderPath = GetExternalAppPath("ffmpeg");
    if (encoderPath.isEmpty())
        return false;

    const encoder::OutputType type = encoder::OutputTypeForExtension(extension);
    if (type == encoder::OutputType::Mp4)
        encoder::MakeSizeEven(m_nImageWidth, m_nImageHeight);
    const QString palette = m_sWorkingFolder + "/" + kPaletteName;
    const QList<encoder::PlannedRun> runs = encoder::PlanRuns(
        type, {pattern, palette, m_sOutputFile, m_nFrameRate, m_fScaleFactor, m_nImageWidth, m_nImageHeight});
    const int handedOver = FramesHandedOver();
    const int minimumFrames = encoder::MinimumFrames(handedOver, type, m_fScaleFactor);

    const std::optional<fsutil::FileState> outputBefore = fsutil::StateOf(m_sOutputFile);
    m_bFrameUnreadable = false;
    m_nRuns = runs.size();
    bool encoded = true;
    for (m_nRun = 1; m_nRun <= m_nRuns; ++m_nRun) {
        // Every run goes ahead whatever the one before did; each result is logged.
        const encoder::PlannedRun& run = runs[m_nRun - 1];
        bool ran = RunExternalApp(encoderPath, run.args, run.output, minimumFrames);
        if (ran && run.countFrames)
            ran = CheckTheMovie(encoderPath, handedOver, minimumFrames);
        encoded = ran && encoded;
    }

    progress::Line::Instance().Clear();
    if (!encoded)
        ReportFailedMovie(outputBefore);

    staged.RemoveAll();
    if (type == encoder::OutputType::Gif)
        QFile::remove(palette);
    if (m_TempImageFiles.isEmpty())
        Log("CreateAVI", "no temp image files are created for ffmpeg");
    else
        Log("CreateAVI", "deleted " + std::to_string(m_TempImageFiles.size()) + " temp image files (created for ffmpeg)");
    CleanTrails(m_sWorkingFolder);

    if (!encoded) {
        Log("CreateAVI", "encoder failed, no animation was made");
        return false;
    }
    Log("CreateAVI", "End");
    return true;
}

int p3dAviCreator::FramesHandedOver() const
{
    return m_bPellixImages ? m_CAEData.m_lstFramePaths.size() : m_TempImageFiles.size();
}

bool p3dAviCreator::CheckTheMovie(const QString& encoderPath, int handedOver, int minimumFrames)
{
    const QString probe = ProbePath(encoderPath);
    if (probe.isEmpty()) {
        Log("CreateAVI", "the movie's frames could not be counted: ffprobe is neither beside the encoder nor on the PATH");
        return false;
    }
    QString error;
    const int frames = CountMovieFrames(probe, m_sOutputFile, TimeLimitMs(false), &error);
    if (frames < 0) {
        Log("CreateAVI", "the movie's frames could not be counted: " + error);
        return false;
    }
    const QString problem = encoder::MovieFrameProblem(frames, handedOver, minimumFrames);
    if (!problem.isEmpty()) {
        Log("CreateAVI", problem);
        return false;
    }
    return true;
}

void p3dAviCreator::ReportFailedMovie(const std::optional<fsutil::FileState>& outputBefore)
{
    if (encoder::RemoveOutputAfterFailure(outputBefore, fsutil::StateOf(m_sOutputFile))
        && QFile::remove(m_sOutputFile))
        Log("CreateAVI", "removed the unfinished output " + m_sOutputFile);
    // Only now, on the way out, are frames decoded a second time to find the bad one.
    if (m_bFrameUnreadable) {
        if (const auto unreadable = FirstUnreadableFrame(m_CAEData.m_lstFramePaths))
            Log("CreateAVI", "frame " + unreadable->frame + " cannot be read: " + unreadable->reason);
    }
}

void p3dAviCreator::GetTheInputFormatFor_ffmpeg(QString& pattern)
{
    Log("GetTheInputFormatFor_ffmpeg", "Start");
    const QStringList& frames = m_bPellixImages ? m_CAEData.m_lstFramePaths : m_TempImageFiles;
    if (frames.isEmpty()) {
        // Unreachable through CreateAVI, which stops on an empty frame list or a failed staging.
        pattern.clear();
        return;
    }
    m_sLastImageFile = frames.last();
    // The staged copies' width is that of their numbering; the product's is read off its last frame.
    m_nPatternWidth = m_bPellixImages ? framenames::ProductWidth(m_sLastImageFile)
                                      : framenames::StagedWidth(frames.size());
    m_sPatternExtension = framenames::PatternExtension(frames.first());
    pattern = framenames::InputPattern(m_sWorkingFolder,
                                       m_bPellixImages ? framenames::kProductPrefix : framenames::kStagedPrefix,
                                       m_nPatternWidth, m_sPatternExtension);
    Log("GetTheInputFormatFor_ffmpeg", "End");
}

bool p3dAviCreator::RenameTheImageFiles()
{
    Log("RenameTheImageFiles", "Start");
    const QStringList& sources = m_CAEData.m_lstFramePaths;
    const QString workFolder = m_sWorkingFolder;
    const QSet<QString> protectedSources = SourcesNamedLikeCopies(sources);
    const int count = sources.size();
    // Every copy carries the pattern's extension, so that one format spelled
    // in several ways (jpg, JPG, jpeg) is read as one sequence.
    const QString extension = framenames::PatternExtension(sources.first());

    for (int i = 0; i < count; ++i) {
        const QString target = framenames::StagedFramePath(workFolder, i + 1, count, extension);
        // A target left by an interrupted run holds some other frame: it is never reused.
        const QFileInfo existing(target);
        const bool targetPresent = existing.exists() || existing.isSymLink();
        const bool targetIsSource =
            targetPresent && !protectedSources.isEmpty() && protectedSources.contains(existing.canonicalFilePath());
        if (targetPresent && !targetIsSource)
            QFile::remove(target);
        if (targetIsSource || !PlaceStagedFrame(sources[i], target)) {
            Log("RenameTheImageFiles", "CopyFile failed: " + sources[i] + " -> " + target);
            return false;
        }
        m_TempImageFiles.append(target);
        Log("RenameTheImageFiles", " " + target);
        progress::Line::Instance().Show(progress::StagingText(i + 1, count), i + 1 == count);
    }
    Log("RenameTheImageFiles", "End");
    return true;
}

QString p3dAviCreator::GetExternalAppPath(QString appName)
{
    Log("GetExternalAppPath", "Start");
    try {
        const QString local = pxGlobals::FromWide(pxGlobals::GetAppPath()) + "/" + appName;
        Log("GetExternalAppPath", "Local Path:" + local);
        if (pxGlobals::IsFileExist(local)) {
            Log("GetExternalAppPath", "End");
            return local;
        }
        Log("GetExternalAppPath", "App is not available at local folder");
        const char* pellixDir = std::getenv("PELLIX_DIR");
        if (!pellixDir) {
            Log("GetExternalAppPath", "PELLIX_DIR is not set");
            return QString();
        }
        const QString candidate = QString::fromUtf8(pellixDir) + "/PellixViewer/" + appName;
        Log("GetExternalAppPath", "PELLIX_DIR Path:" + candidate);
        if (pxGlobals::IsFileExist(candidate)) {
            Log("GetExternalAppPath", "End");
            return candidate;
        }
        Log("GetExternalAppPath", "App is missing");
        return QString();
    } catch (...) {
        return QString();
    }
}

bool p3dAviCreator::RunExternalApp(QString app, QStringList args, QString outputFile, int minimumFrames)
{
    Log("RunExternalApp", "Start");
    if (args.isEmpty()) {
        Log("RunExternalApp", "ArgsList is empty");
        return false;
    }
    try {
        std::string line = "Args->" + app.toStdString() + " ";
        for (const QString& arg : args)
            line += arg.toStdString() + " ";
        Log("RunExternalApp", line);

        RunFiles files;
        files.errorCapture = m_sWorkingFolder + "/StdErrorFile_Movie.txt";
        files.outputCapture = m_sWorkingFolder + "/StdOutputFile_Movie.txt";
        files.output = outputFile;
        files.framePrefix = m_bPellixImages ? framenames::kProductPrefix : framenames::kStagedPrefix;
        const int limitMs = TimeLimitMs();

        auto process = std::make_unique<QProcess>();
        // The encoder must never wait for an answer: its standard input reads end-of-file at once.
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardErrorFile(files.errorCapture, QIODevice::Truncate);
        process->setStandardOutputFile(files.outputCapture, QIODevice::Truncate);
        process->start(app, args, QIODevice::ReadWrite);

        encoder::RunOutcome outcome;
        outcome.limitMs = limitMs;
        outcome.framesHandedOver = FramesHandedOver();
        outcome.minimumFrames = minimumFrames;
        const bool ended = WaitForEncoder(*process, limitMs, files, [&](const watchdog::Sample& sample, qint64 elapsedMs) {
            if (!progress::Line::Instance().enabled())
                return;
            int frame = progress::FrameFromStatistics(TailOf(files.errorCapture));
            if (frame < 0)
                frame = sample.openFrame;
            progress::Line::Instance().Show(
                progress::EncodingText(m_nRun, m_nRuns, frame, outcome.framesHandedOver, elapsedMs));
        });
        if (process->error() == QProcess::FailedToStart) {
            outcome.started = false;
            outcome.startError = process->errorString();
        } else if (!ended) {
            // Stopped and waited for, so that no frame is removed under a running encoder.
            outcome.stoppedWithoutProgress = true;
            StopEncoder(*process);
        }
        outcome.crashed = process->exitStatus() == QProcess::CrashExit;
        outcome.exitCode = process->exitCode();
        plUtils::LogMsg("Process Exit Code : " + std::to_string(outcome.exitCode), false);

        if (!outputFile.isEmpty()) {
            const QFileInfo written(outputFile);
            outcome.expectedOutput = outputFile;
            outcome.outputExists = written.exists();
            outcome.outputSize = written.exists() ? written.size() : 0;
        }
        const QByteArray lastMessages = TailOf(files.errorCapture, 65536);
        outcome.writeError = encoder::OutputWriteError(lastMessages);
        outcome.decodeError =
            encoder::DecodeErrorLine(FirstLineWith(files.errorCapture, encoder::kDecodeErrorMarker));
        if (encoder::ReportsFrameCount(args))
            outcome.framesReported = progress::FrameFromStatistics(lastMessages);
        const QString failure = encoder::RunFailureReason(outcome);
        if (!failure.isEmpty()) {
            m_bFrameUnreadable = m_bFrameUnreadable || encoder::FramesWentMissing(outcome);
            Log("RunExternalApp", "failed: " + failure);
            return false;
        }
        Log("RunExternalApp", "done");
        return true;
    } catch (...) {
        Log("RunExternalApp", "QProcess():Exception caught");
        return false;
    }
}
