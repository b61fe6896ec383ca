#include "movie/p3dAviCreator.h"

#include "driver/Driver.h"
#include "movie/EncoderCommand.h"
#include "movie/FrameNames.h"
#include "movie/Progress.h"
#include "util/plGlobals.h"
#include "util/plUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>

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

void StopAtTimeLimit(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(kTerminateGraceMs)) {
        process.kill();
        process.waitForFinished(-1);
    }
}

// Waits for the encoder to end or the limit (-1: none) to pass. On a terminal
// it wakes up now and then to show how far the encoder has come.
void WaitForEncoder(QProcess& process, int limitMs, const std::function<void(qint64)>& showProgress)
{
    if (!progress::Line::Instance().enabled()) {
        process.waitForFinished(limitMs);
        return;
    }
    const int sliceMs = 200;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        int slice = sliceMs;
        if (limitMs >= 0) {
            const qint64 remaining = limitMs - clock.elapsed();
            if (remaining <= 0)
                return;
            slice = static_cast<int>(std::min<qint64>(slice, remaining));
        }
        if (process.waitForFinished(slice) || process.state() == QProcess::NotRunning)
            return;
        showProgress(clock.elapsed());
    }
}

QByteArray TailOf(const QString& path, qint64 bytes = 4096)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    file.seek(std::max<qint64>(0, file.size() - bytes));
    return file.readAll();
}

int TimeLimitMs()
{
    bool valid = true;
    const int limit = encoder::EncoderTimeoutMs(std::getenv("PELLIX_ENCODER_TIMEOUT"), &valid);
    if (!valid)
        Log("RunExternalApp", std::string("PELLIX_ENCODER_TIMEOUT is not a whole number of seconds, using the default of ")
                + std::to_string(encoder::kDefaultTimeoutSeconds) + " s");
    return limit;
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
    if (!GetTheImages())
        return false;
    if (m_CAEData.m_lstFramePaths.isEmpty())
        return false;
    if (!g_bPellixImages && !RenameTheImageFiles())
        return false;

    QString pattern;
    GetTheInputFormatFor_ffmpeg(pattern);
    const std::string extension = pxGlobals::GetFileExtn(m_sOutputFile.toStdString());

    const QString encoderPath = GetExternalAppPath("ffmpeg");
    if (encoderPath.isEmpty()) {
        // Staged copies with ordinary image extensions would outlive the sweep.
        RemoveStagedCopies();
        return false;
    }

    const encoder::OutputType type = encoder::OutputTypeForExtension(extension);
    const QString output = encoder::AsEncoderPath(m_sOutputFile);
    const QString palette = WorkingFolder() + "/" + kPaletteName;
    // Unlike the input pattern, the palette path holds no number field: ffmpeg
    // reads and writes such a path as it stands, so its "%" stay single.
    const QString paletteArg = encoder::AsEncoderPath(palette);

    m_nRun = 1;
    m_nRuns = type == encoder::OutputType::Gif ? 2 : 1;
    bool encoded = false;
    switch (type) {
    case encoder::OutputType::Gif: {
        const bool paletteMade =
            RunExternalApp(encoderPath, encoder::GifPaletteArgs(pattern, m_nFrameRate, paletteArg), palette);
        // The second run goes ahead whatever the first did; its own result is logged.
        m_nRun = 2;
        const bool gifMade = RunExternalApp(
            encoderPath, encoder::GifPaletteUseArgs(pattern, paletteArg, m_fScaleFactor, output), m_sOutputFile);
        encoded = paletteMade && gifMade;
        break;
    }
    case encoder::OutputType::Avi:
        encoded = RunExternalApp(encoderPath, encoder::AviArgs(pattern, m_nFrameRate, output), m_sOutputFile);
        break;
    case encoder::OutputType::Wmv:
        encoded = RunExternalApp(encoderPath, encoder::WmvArgs(pattern, m_nFrameRate, output), m_sOutputFile);
        break;
    case encoder::OutputType::Mp4:
        encoder::MakeSizeEven(m_nImageWidth, m_nImageHeight);
        encoded = RunExternalApp(
            encoderPath, encoder::Mp4Args(pattern, m_nFrameRate, m_nImageWidth, m_nImageHeight, output),
            m_sOutputFile);
        break;
    case encoder::OutputType::Fallback:
        encoded = RunExternalApp(
            encoderPath, encoder::FallbackArgs(pattern, m_nFrameRate, m_fScaleFactor, output), m_sOutputFile);
        break;
    }

    progress::Line::Instance().Clear();

    for (const QString& copy : m_TempImageFiles)
        QFile::remove(copy);
    if (type == encoder::OutputType::Gif)
        QFile::remove(palette);
    if (m_TempImageFiles.isEmpty())
        Log("CreateAVI", "no temp image files are created for ffmpeg");
    else
        Log("CreateAVI", "deleted " + std::to_string(m_TempImageFiles.size()) + " temp image files (created for ffmpeg)");
    CleanTrails(WorkingFolder());

    if (!encoded) {
        Log("CreateAVI", "encoder failed, no animation was made");
        return false;
    }
    Log("CreateAVI", "End");
    return true;
}

void p3dAviCreator::GetTheInputFormatFor_ffmpeg(QString& pattern)
{
    Log("GetTheInputFormatFor_ffmpeg", "Start");
    const QStringList& frames = g_bPellixImages ? m_CAEData.m_lstFramePaths : m_TempImageFiles;
    if (frames.isEmpty()) {
        // Unreachable through CreateAVI, which stops on an empty frame list or a failed staging.
        pattern.clear();
        return;
    }
    m_sLastImageFile = frames.last();
    pattern = framenames::InputPattern(WorkingFolder(), g_bPellixImages, frames.first(), m_sLastImageFile);
    Log("GetTheInputFormatFor_ffmpeg", "End");
}

bool p3dAviCreator::RenameTheImageFiles()
{
    Log("RenameTheImageFiles", "Start");
    const QStringList& sources = m_CAEData.m_lstFramePaths;
    const QString workFolder = WorkingFolder();
    const QSet<QString> protectedSources = SourcesNamedLikeCopies(sources);
    const int count = sources.size();

    for (int i = 0; i < count; ++i) {
        const QString target = framenames::StagedFramePath(workFolder, i + 1, count, sources[i]);
        // A target left by an interrupted run holds some other frame: it is never reused.
        const QFileInfo existing(target);
        const bool targetPresent = existing.exists() || existing.isSymLink();
        const bool targetIsSource =
            targetPresent && !protectedSources.isEmpty() && protectedSources.contains(existing.canonicalFilePath());
        if (targetPresent && !targetIsSource)
            QFile::remove(target);
        if (targetIsSource || !PlaceStagedFrame(sources[i], target)) {
            Log("RenameTheImageFiles", "CopyFile failed: " + sources[i] + " -> " + target);
            RemoveStagedCopies();
            return false;
        }
        m_TempImageFiles.append(target);
        Log("RenameTheImageFiles", " " + target);
        progress::Line::Instance().Show(progress::StagingText(i + 1, count), i + 1 == count);
    }
    Log("RenameTheImageFiles", "End");
    return true;
}

void p3dAviCreator::RemoveStagedCopies()
{
    for (const QString& copy : m_TempImageFiles)
        QFile::remove(copy);
    m_TempImageFiles.clear();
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

bool p3dAviCreator::RunExternalApp(QString app, QStringList args, QString outputFile)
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

        const QString workFolder = WorkingFolder();
        const QString errorFile = workFolder + "/StdErrorFile_Movie.txt";
        const QString outputCapture = workFolder + "/StdOutputFile_Movie.txt";
        const int limitMs = TimeLimitMs();

        auto process = std::make_unique<QProcess>();
        // The encoder must never wait for an answer: its standard input reads end-of-file at once.
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardErrorFile(errorFile, QIODevice::Truncate);
        process->setStandardOutputFile(outputCapture, QIODevice::Truncate);
        process->start(app, args, QIODevice::ReadWrite);

        encoder::RunOutcome outcome;
        outcome.limitMs = limitMs;
        const int frames = g_bPellixImages ? m_CAEData.m_lstFramePaths.size() : m_TempImageFiles.size();
        const QString framePrefix = g_bPellixImages ? framenames::kProductPrefix : framenames::kStagedPrefix;
        WaitForEncoder(*process, limitMs, [&](qint64 elapsedMs) {
            int frame = progress::FrameFromStatistics(TailOf(errorFile));
            if (frame < 0)
                frame = progress::FrameOpenedByProcess(process->processId(), framePrefix);
            progress::Line::Instance().Show(progress::EncodingText(m_nRun, m_nRuns, frame, frames, elapsedMs));
        });
        if (process->error() == QProcess::FailedToStart) {
            outcome.started = false;
            outcome.startError = process->errorString();
        } else if (process->state() != QProcess::NotRunning) {
            // Stopped and waited for, so that no frame is removed under a running encoder.
            outcome.stoppedAtLimit = true;
            StopAtTimeLimit(*process);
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
        outcome.writeError = encoder::OutputWriteError(TailOf(errorFile, 65536));
        const QString failure = encoder::RunFailureReason(outcome);
        if (!failure.isEmpty()) {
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
