#include "movie/p3dAviCreator.h"

#include "movie/EncoderPaths.h"
#include "movie/EncoderRun.h"
#include "movie/FfmpegMessages.h"
#include "movie/FrameChecks.h"
#include "movie/MovieFrames.h"
#include "movie/MovieSummary.h"
#include "movie/Progress.h"
#include "movie/UnreadableFrame.h"
#include "movie/WebpFrames.h"
#include "util/CleanTrails.h"
#include "util/OutputPlace.h"
#include "util/OwnFile.h"
#include "util/StopSignals.h"
#include "util/ToolFiles.h"
#include "util/plGlobals.h"
#include "util/plUtils.h"

#include <QFile>
#include <QFileInfo>

#include <exception>
#include <utility>

namespace {

const std::string kPrefix = "PellixAnimationConsole::p3dAviCreator::";
const char* const kErrorCaptureName = "StdErrorFile_Movie.txt";
const char* const kOutputCaptureName = "StdOutputFile_Movie.txt";
// The exit code QProcess reports for a process that never ran.
const int kNeverRanExitCode = 0;

void Log(const std::string& operation, const std::string& event)
{
    plUtils::LogMsg(kPrefix + operation + "():" + event, false);
}

void Log(const std::string& operation, const QString& event) { Log(operation, event.toStdString()); }
void Log(const std::string& operation, const char* event) { Log(operation, std::string(event)); }

QString StoppedBy(int signal) { return QString("stopped by ") + stopsignals::NameOf(signal); }

QString CannotBeRead(const framereading::UnreadableFrame& unreadable)
{
    return "frame " + unreadable.frame + " cannot be read: " + unreadable.reason;
}

encoder::OutputType OutputTypeOf(const QString& outputFile)
{
    return encoder::OutputTypeForExtension(pxGlobals::GetFileExtn(outputFile.toStdString()));
}

// What an exception that reached a catch says of itself.
std::string WhatWasCaught(std::exception_ptr caught)
{
    try {
        std::rethrow_exception(caught);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an exception of unknown type";
    }
}

void LogRemovalFailures(const staging::RemovalReport& report)
{
    for (const staging::RemovalReport::Failure& failure : report.failures)
        Log("CreateAVI", "could not remove " + failure.path + ": " + failure.reason);
}

// ffprobe comes with ffmpeg: beside the encoder first, then on the PATH.
QString ProbePath(const QString& encoderPath, const QString& probeOnPath)
{
    const QFileInfo beside(QFileInfo(encoderPath).path() + "/ffprobe");
    return beside.isFile() && beside.isExecutable() ? beside.filePath() : probeOnPath;
}

// A capture file of the encoder, opened as the tool's own file and emptied;
// closed (nothing open) with the reason in `problem` when it cannot be one.
fsutil::OwnFile OpenCapture(const QString& path, QString* problem)
{
    fsutil::OwnFile capture = fsutil::OwnFile::Open(QFile::encodeName(path), fsutil::OwnFile::Access::Truncate);
    if (!capture.isOpen())
        *problem = capture.refusal().isEmpty() ? "the capture file " + path + " cannot be written: " + capture.error()
                                               : capture.refusal();
    return capture;
}

// The frame, the run log or the capture file that writing the output would overwrite.
std::optional<framechecks::KeptFile> KeptFileAtOutput(const QString& output, const QStringList& frames,
                                                      const QString& workFolder)
{
    const QList<framechecks::KeptFile> ownFiles = {{QString::fromStdString(plUtils::m_sLogFileName), "the run log"},
                                                   {workFolder + "/" + kErrorCaptureName, "the capture file"},
                                                   {workFolder + "/" + kOutputCaptureName, "the capture file"}};
    const auto realPath = [](const QString& path) { return QFileInfo(path).canonicalFilePath(); };
    return framechecks::KeptFileAtOutput(output, frames, ownFiles, fsutil::StateOf, realPath);
}

} // namespace

p3dAviCreator::p3dAviCreator()
    : m_fScaleFactor(encoder::kDefaultScaleFactor)
    , m_nFrameRate(encoder::kDefaultFrameRate)
    , m_nImageWidth(encoder::kDefaultWidth)
    , m_nImageHeight(encoder::kDefaultHeight)
{
}

p3dAviCreator::~p3dAviCreator() = default;

bool p3dAviCreator::GetTheImages()
{
    Log("GetTheImages", "Start");
    // A fresh scanner for every run, so that nothing of an earlier one is counted again.
    m_CAEData = p3dGetCAEData::Scan(m_sInputFolder);
    Log("GetTheImages", "End");
    return true;
}

bool p3dAviCreator::CreateAVI()
{
    Log("CreateAVI", "Start");
    m_sFailureReason.clear();
    m_sMadeSummary.clear();
    JobRun job;
    const encoder::OutputType type = OutputTypeOf(m_sOutputFile);
    for (const QString& problem : {encoder::TimeFactorProblem(m_fScaleFactor, type),
                                   encoder::NumberFieldProblem(m_sOutputFile, m_sWorkingFolder, type)}) {
        if (!problem.isEmpty()) {
            Failed("CreateAVI", problem);
            return false;
        }
    }
    if (!GetTheImages())
        return false;
    // Such images would be left out, or staged under names that are no file.
    if (!m_CAEData.m_lstUnreadableNames.isEmpty()) {
        Failed("CreateAVI", framechecks::UnreadableNamesText(m_sInputFolder, m_CAEData.m_lstUnreadableNames));
        return false;
    }
    job.sources = m_CAEData.m_lstFramePaths;
    const QStringList& found = job.sources;
    if (found.isEmpty()) {
        // A forgotten working folder makes the image folder the output's path: say that it is not there.
        Failed("CreateAVI",
               QFileInfo::exists(m_sInputFolder) ? "no frames found in " + m_sInputFolder
                                                 : "the image folder " + m_sInputFolder + " does not exist");
        return false;
    }
    if (const auto mismatch = framechecks::FirstFrameOfAnotherFormat(found)) {
        Failed("CreateAVI", framechecks::FormatMismatchText(*mismatch));
        return false;
    }
    if (const auto kept = KeptFileAtOutput(m_sOutputFile, found, m_sWorkingFolder)) {
        Failed("CreateAVI", framechecks::OutputOverwritesText(m_sOutputFile, *kept));
        return false;
    }
    if (!encoder::ReplacesExistingOutput(OutputTypeOf(m_sOutputFile)) && outputplace::Taken(m_sOutputFile)) {
        Failed("CreateAVI", encoder::ExistingOutputText(m_sOutputFile));
        return false;
    }
    std::optional<staging::StagedCopies> staged =
        m_bPellixImages || Stopped(job) ? staging::StagedCopies() : RenameTheImageFiles(job);
    if (!staged)
        return false;

    job.frames = m_bPellixImages ? found : staged->paths();
    Ending ending = Ending::Stopped;
    if (!Stopped(job)) {
        const QString encoderPath = PrepareTheRuns(job);
        ending = encoderPath.isEmpty()     ? Ending::NotPrepared
            : RunThePlan(encoderPath, job) ? Ending::Encoded
                                           : Ending::EncoderFailed;
    }
    return Finish(*staged, job, ending);
}

bool p3dAviCreator::Finish(staging::StagedCopies& staged, JobRun& job, Ending ending)
{
    // A job that never came to the encoder ends at once: only its copies go
    // (the working folder is swept by the driver), and the log has said why.
    if (ending == Ending::NotPrepared) {
        LogRemovalFailures(staged.RemoveAll());
        return false;
    }
    if (job.stopSignal)
        m_ProgressLine.End();

    const int stagedCount = staged.size();
    const staging::RemovalReport removed = RemoveTemporaryFiles(staged, job);
    if (stagedCount == 0)
        Log("CreateAVI", "no temp image files are created for ffmpeg");
    else
        Log("CreateAVI", "deleted " + std::to_string(removed.removed) + " temp image files (created for ffmpeg)");
    // Only now, with nothing of the job left to remove, does the movie take its place.
    if (ending == Ending::Encoded && !PlaceTheMovie(job))
        ending = Ending::EncoderFailed;
    CleanTrails(m_sWorkingFolder);

    if (job.stopSignal) {
        Log("CreateAVI", StoppedBy(job.stopSignal) + ", no animation was made");
        NoteFailure(StoppedBy(job.stopSignal), true);
        return false;
    }
    if (ending != Ending::Encoded) {
        Log("CreateAVI",
            job.captureFailed ? "the encoder was not run (a capture file could not be opened), no "
                                "animation was made"
                              : "encoder failed, no animation was made");
        return false;
    }
    Log("CreateAVI", "End");
    return true;
}

void p3dAviCreator::Failed(const std::string& operation, const QString& reason, bool specific)
{
    Log(operation, reason);
    NoteFailure(reason, specific);
}

void p3dAviCreator::NoteFailure(const QString& reason, bool specific)
{
    if (m_sFailureReason.isEmpty() || specific)
        m_sFailureReason = reason;
}

bool p3dAviCreator::Stopped(JobRun& job)
{
    if (job.stopSignal == 0 && m_Settings.stopSignal) {
        job.stopSignal = m_Settings.stopSignal();
        if (job.stopSignal)
            Log("CreateAVI", StoppedBy(job.stopSignal));
    }
    return job.stopSignal != 0;
}

QString p3dAviCreator::PrepareTheRuns(JobRun& job)
{
    job.input = GetTheInputFormatFor_ffmpeg(job.frames);
    if (m_bPellixImages) {
        const QString problem = framechecks::ProductFrameProblem(job.frames, m_sWorkingFolder, job.input.width,
                                                                 job.input.extension, fsutil::StateOf);
        if (!problem.isEmpty()) {
            Failed("CreateAVI", problem);
            return QString();
        }
    }
    const QString encoderPath = GetExternalAppPath("ffmpeg");
    if (encoderPath.isEmpty())
        return QString();

    // The encoder writes in a private folder of this run's own beside the
    // output; the movie takes the output's place only once it is proven.
    job.movie = outputplace::PrivateFolder::Make(m_sOutputFile);
    if (!job.movie.isOpen()) {
        Failed("CreateAVI", encoder::NoPlaceBesideText(m_sOutputFile, job.movie.error()));
        return QString();
    }

    encoder::JobValues values;
    values.pattern = job.input.pattern;
    values.paletteFile = m_sWorkingFolder + "/" + toolfiles::kPaletteName;
    values.outputFile = job.movie.encoderPath();
    values.frameRate = m_nFrameRate;
    values.factor = m_fScaleFactor;
    values.width = m_nImageWidth;
    values.height = m_nImageHeight;
    values.framesHandedOver = job.frames.size();
    values.frameExtension = job.input.extension;
    // One header: the frames are fitted into the first one as shown.
    const framereading::FrameLook first = framereading::LookOf(job.frames.first());
    values.firstFrameShown = first.shown;
    values.firstFrameHasAlpha = first.hasAlpha;
    job.plan = encoder::PlanRuns(OutputTypeOf(m_sOutputFile), values);
    // The job keeps the size its output type asks for (even for an MP4).
    m_nImageWidth = job.plan.width;
    m_nImageHeight = job.plan.height;
    // The encoder follows links and opens what it finds: the names of the
    // files it writes for the job (the palette) are cleared first.
    for (const QString& file : job.plan.intermediateFiles) {
        const QString problem = fsutil::ClearForWriting(file);
        if (!problem.isEmpty()) {
            Failed("CreateAVI", problem);
            RemoveTheUnfinishedMovie(job);
            return QString();
        }
    }
    // Only names the job has cleared are its own to remove at the end.
    job.ownFiles = job.plan.intermediateFiles;
    return encoderPath;
}

bool p3dAviCreator::RunThePlan(const QString& encoderPath, JobRun& job)
{
    bool encoded = true;
    // Every run goes ahead whatever the one before did, unless a stop was asked for; each result is logged.
    for (job.run = 1; job.run <= job.plan.runs.size() && !Stopped(job); ++job.run) {
        const encoder::PlannedRun& planned = job.plan.runs[job.run - 1];
        bool ran = RunExternalApp(encoderPath, planned, job);
        if (ran && planned.unblendWebpFrames)
            ran = UnblendTheWebpFrames(planned.output);
        const encoder::FrameCounter counter = encoder::CounterAfterTheRun(planned, job.framesReported);
        if (ran && counter != encoder::FrameCounter::None)
            ran = CheckTheMovie(encoderPath, counter, planned.output, job);
        encoded = ran && encoded;
    }
    if (encoded && !job.partialFrame.isEmpty() && !Stopped(job))
        encoded = EveryFrameWhole(encoderPath, job);
    // A stop asked for before the verdict fails the job, however far the runs came.
    encoded = encoded && !Stopped(job);
    if (!job.stopSignal)
        m_ProgressLine.Clear();
    if (!encoded)
        ReportFailedMovie(encoderPath, job);
    return encoded;
}

bool p3dAviCreator::PlaceTheMovie(JobRun& job)
{
    // The last look for a stop: one that comes after it finds the movie in place.
    const bool placed = !Stopped(job) && PutTheMovieInPlace(job);
    if (!placed)
        RemoveTheUnfinishedMovie(job);
    else
        m_sMadeSummary = SummaryOf(job);
    return placed;
}

bool p3dAviCreator::PutTheMovieInPlace(JobRun& job)
{
    const outputplace::Move move = job.movie.MoveIntoPlace(
        m_sOutputFile, job.plan.replacesOutput ? outputplace::Replacing::Allowed : outputplace::Replacing::Refused);
    switch (move.result) {
    case outputplace::Move::Result::Moved:
        Log("CreateAVI", "moved " + job.movie.moviePath() + " to " + m_sOutputFile);
        RemoveTheMovieFolder(job);
        return true;
    case outputplace::Move::Result::OutputExists:
        Failed("CreateAVI", encoder::OutputAppearedText(m_sOutputFile));
        return false;
    case outputplace::Move::Result::Failed: break;
    }
    Failed("CreateAVI", encoder::MoveFailedText(m_sOutputFile, move.reason));
    return false;
}

QString p3dAviCreator::SummaryOf(const JobRun& job) const
{
    const encoder::OutputType type = OutputTypeOf(m_sOutputFile);
    summary::Movie movie;
    movie.output = m_sOutputFile;
    movie.frames = job.frames.size();
    movie.size =
        summary::MovieSize(type, framereading::ShownSizeOf(job.sources.first()), job.plan.width, job.plan.height);
    movie.seconds = summary::LengthSeconds(type, movie.frames, m_nFrameRate, m_fScaleFactor);
    movie.bytes = QFileInfo(m_sOutputFile).size();
    return summary::Line(movie);
}

staging::RemovalReport p3dAviCreator::RemoveTemporaryFiles(staging::StagedCopies& staged, const JobRun& job)
{
    staging::RemovalReport report = staged.RemoveAll();
    LogRemovalFailures(report);
    staging::RemovalReport intermediate;
    for (const QString& file : job.ownFiles)
        intermediate.Add(file, fsutil::RemoveFile(file));
    LogRemovalFailures(intermediate);
    return report;
}

bool p3dAviCreator::CheckTheMovie(const QString& encoderPath, encoder::FrameCounter counter, const QString& movie,
                                  JobRun& job)
{
    const movieframes::FrameCount count = movieframes::CountFrames(counter, movie, ProbeFor(encoderPath, job));
    QString problem = count.problem;
    if (problem.isEmpty())
        problem = encoder::MovieFrameProblem(count.frames, job.frames.size());
    if (!problem.isEmpty()) {
        Failed("CreateAVI", problem);
        return false;
    }
    return true;
}

bool p3dAviCreator::UnblendTheWebpFrames(const QString& movie)
{
    const QString problem = webp::MarkFramesNotBlended(movie);
    if (!problem.isEmpty())
        Failed("CreateAVI", problem);
    return problem.isEmpty();
}

movieframes::Probe p3dAviCreator::ProbeFor(const QString& encoderPath, JobRun& job)
{
    return {ProbePath(encoderPath, m_Settings.probeOnPath), m_Settings.limitMs, [this, &job] { return Stopped(job); }};
}

void p3dAviCreator::RemoveTheUnfinishedMovie(JobRun& job)
{
    if (!job.movie.isOpen())
        return;
    const fsutil::Removal removal = fsutil::RemoveFile(job.movie.encoderPath());
    if (removal.result == fsutil::Removal::Result::Removed)
        Log("CreateAVI", "removed the unfinished output " + job.movie.moviePath());
    else if (removal.result == fsutil::Removal::Result::Failed)
        Log("CreateAVI", "could not remove the unfinished output " + job.movie.moviePath() + ": " + removal.reason);
    RemoveTheMovieFolder(job);
}

void p3dAviCreator::RemoveTheMovieFolder(JobRun& job)
{
    const QString folder = job.movie.folder();
    const QString left = job.movie.Remove();
    if (!left.isEmpty())
        Log("CreateAVI", "could not remove the folder " + folder + ": " + left);
}

void p3dAviCreator::ReportFailedMovie(const QString& encoderPath, JobRun& job)
{
    // Only this run's own temporary file goes: the output path is never touched by a failed run.
    RemoveTheUnfinishedMovie(job);
    if (job.stopSignal)
        return;
    // Only now, on the way out, are frames looked at again: a frame that holds
    // another format than its name says explains the encoder's failure,
    if (job.encoderFailed) {
        if (const auto notItsFormat = framechecks::FirstFrameNotItsFormat(job.sources, framereading::ContentOf)) {
            Failed("CreateAVI", framechecks::ContentMismatchText(*notItsFormat), true);
            return;
        }
    }
    // then frames are decoded a second time to find the bad one,
    if (job.frameUnreadable) {
        if (const auto unreadable = FirstBadFrame(encoderPath, job))
            Failed("CreateAVI", CannotBeRead(*unreadable), true);
    }
    // and their headers read to find one of another size as shown, which some outputs cannot take,
    if (job.plan.framesOfOneSize) {
        if (const auto mismatch = framechecks::FirstFrameOfAnotherSize(job.sources, framereading::ShownSizeOf))
            Failed("CreateAVI", framechecks::SizeMismatchText(*mismatch), true);
    }
    // or one turned otherwise than the frame before it.
    if (job.plan.framesOfOneTurn) {
        const auto turnOf = [](const QString& frame) { return framereading::LookOf(frame).turn; };
        if (const auto turned = framechecks::FirstFrameTurnedOtherwise(job.sources, turnOf))
            Failed("CreateAVI", framechecks::TurnChangeText(*turned), true);
    }
}

bool p3dAviCreator::EveryFrameWhole(const QString& encoderPath, JobRun& job)
{
    if (const auto unreadable = FirstBadFrame(encoderPath, job)) {
        Failed("CreateAVI", CannotBeRead(*unreadable));
        return false;
    }
    Log("CreateAVI", "the encoder said \"" + job.partialFrame + "\", but every frame reads whole");
    return true;
}

std::optional<framereading::UnreadableFrame> p3dAviCreator::FirstBadFrame(const QString& encoderPath, JobRun& job)
{
    std::optional<framereading::UnreadableFrame> unreadable = framereading::FirstUnreadableFrame(job.sources);
    if (!unreadable && !Stopped(job))
        unreadable = FrameTheDecoderFaulted(encoderPath, job);
    return unreadable;
}

std::optional<framereading::UnreadableFrame> p3dAviCreator::FrameTheDecoderFaulted(const QString& encoderPath,
                                                                                   JobRun& job)
{
    const movieframes::Probe probe = ProbeFor(encoderPath, job);
    if (probe.path.isEmpty())
        return std::nullopt;
    // The series holds the frames found, in order, staged or not.
    const QStringList& found = job.sources;
    if (!ffprobe::SeriesReportedWhole(job.input.extension)) {
        for (int i = 0; i < found.size() && !Stopped(job); ++i) {
            const QString frame = encoder::AsEncoderPath(job.frames[i]);
            if (const auto damaged = movieframes::FirstDamageReported(probe, frame, 1))
                return framereading::UnreadableFrame{found[i], damaged->said};
        }
        return std::nullopt;
    }
    const std::optional<ffprobe::DamagedFrame> damaged =
        movieframes::FirstDamageReported(probe, job.input.pattern, found.size());
    if (!damaged || damaged->index >= found.size())
        return std::nullopt;
    return framereading::UnreadableFrame{found[damaged->index], damaged->said};
}

framenames::InputFormat p3dAviCreator::GetTheInputFormatFor_ffmpeg(const QStringList& frames)
{
    Log("GetTheInputFormatFor_ffmpeg", "Start");
    // CreateAVI stops on an empty frame list or a failed staging before this.
    m_sLastImageFile = frames.isEmpty() ? QString() : frames.last();
    const framenames::InputFormat format = framenames::InputFormatOf(frames, m_sWorkingFolder, m_bPellixImages);
    Log("GetTheInputFormatFor_ffmpeg", "End");
    return format;
}

std::optional<staging::StagedCopies> p3dAviCreator::RenameTheImageFiles(JobRun& job)
{
    Log("RenameTheImageFiles", "Start");
    const QStringList& sources = job.sources;
    // Every copy carries the pattern's extension, so that one format spelled
    // in several ways (jpg, JPG, jpeg) is read as one sequence.
    staging::Staging staging = staging::StageFrames(
        sources, m_sWorkingFolder, framenames::PatternExtension(sources.first()), [&] { return Stopped(job); },
        [this](const QString& target, int number, int total) {
            Log("RenameTheImageFiles", " " + target);
            m_ProgressLine.Show(progress::StagingText(number, total), number == total);
        });
    if (!staging.failure.isEmpty()) {
        Failed("RenameTheImageFiles", staging.failure);
        LogRemovalFailures(staging.copies.RemoveAll());
        return std::nullopt;
    }
    if (!job.stopSignal)
        Log("RenameTheImageFiles", "End");
    return std::move(staging.copies);
}

QString p3dAviCreator::GetExternalAppPath(QString appName)
{
    Log("GetExternalAppPath", "Start");
    try {
        const QString local = m_Settings.toolFolder + "/" + appName;
        Log("GetExternalAppPath", "Local Path:" + local);
        if (pxGlobals::IsFileExist(local)) {
            Log("GetExternalAppPath", "End");
            return local;
        }
        Log("GetExternalAppPath", "App is not available at local folder");
        if (!m_Settings.pellixDir) {
            Log("GetExternalAppPath", "PELLIX_DIR is not set");
            NoteFailure("the encoder is not at " + local + ", and PELLIX_DIR is not set");
            return QString();
        }
        const QString candidate = *m_Settings.pellixDir + "/PellixViewer/" + appName;
        Log("GetExternalAppPath", "PELLIX_DIR Path:" + candidate);
        if (pxGlobals::IsFileExist(candidate)) {
            Log("GetExternalAppPath", "End");
            return candidate;
        }
        Log("GetExternalAppPath", "App is missing");
        NoteFailure("the encoder is neither at " + local + " nor at " + candidate);
        return QString();
    } catch (...) {
        Failed("GetExternalAppPath",
               "Exception caught: " + QString::fromStdString(WhatWasCaught(std::current_exception())));
        return QString();
    }
}

bool p3dAviCreator::RunExternalApp(const QString& app, const encoder::PlannedRun& planned, JobRun& job)
{
    Log("RunExternalApp", "Start");
    if (planned.args.isEmpty()) {
        Log("RunExternalApp", "ArgsList is empty");
        return false;
    }
    try {
        std::string line = "Args->" + app.toStdString() + " ";
        for (const QString& arg : planned.args)
            line += arg.toStdString() + " ";
        Log("RunExternalApp", line);
        if (!m_Settings.limitValid)
            Log("RunExternalApp",
                "PELLIX_ENCODER_TIMEOUT is not a whole number of seconds, using the default of "
                    + std::to_string(encoder::kDefaultTimeoutSeconds) + " s");

        // The captures are handed over as the files opened here, so nothing under their names is followed.
        QString problem;
        const fsutil::OwnFile errorCapture = OpenCapture(m_sWorkingFolder + "/" + kErrorCaptureName, &problem);
        const fsutil::OwnFile outputCapture =
            problem.isEmpty() ? OpenCapture(m_sWorkingFolder + "/" + kOutputCaptureName, &problem) : fsutil::OwnFile();
        if (!problem.isEmpty()) {
            plUtils::LogMsg("Process Exit Code : " + std::to_string(kNeverRanExitCode), false);
            Log("RunExternalApp", "failed: " + problem);
            NoteFailure(problem);
            job.captureFailed = true;
            return false;
        }

        encoder::RunRequest request;
        request.program = app;
        request.args = planned.args;
        request.errorCapture = errorCapture.path();
        request.outputCapture = outputCapture.path();
        request.output = planned.output;
        request.framePrefix = m_bPellixImages ? framenames::kProductPrefix : framenames::kStagedPrefix;
        request.limitMs = m_Settings.limitMs;
        request.reportsFrameCount = planned.reportsFrameCount;

        const encoder::RunOutcome outcome = WatchTheEncoder(request, job);
        plUtils::LogMsg("Process Exit Code : " + std::to_string(outcome.exitCode), false);
        return JudgeTheRun(outcome, job);
    } catch (...) {
        Failed("RunExternalApp",
               "QProcess():Exception caught: " + QString::fromStdString(WhatWasCaught(std::current_exception())));
        return false;
    }
}

encoder::RunOutcome p3dAviCreator::WatchTheEncoder(const encoder::RunRequest& request, JobRun& job)
{
    const int frames = job.frames.size();
    const int runs = job.plan.runs.size();
    encoder::RunOutcome outcome = encoder::RunWatched(
        request, [&] { return Stopped(job); },
        [&](const watchdog::Sample& sample, qint64 elapsedMs) {
            if (!m_ProgressLine.enabled())
                return;
            int frame = ffmpeg::FrameFromStatistics(encoder::TailOf(request.errorCapture));
            if (frame < 0)
                frame = sample.openFrame;
            m_ProgressLine.Show(progress::EncodingText(job.run, runs, frame, frames, elapsedMs));
        });
    // An encoder that ended by the same signal (Ctrl-C reaches the whole process group) was stopped too.
    outcome.stopRequested = outcome.stopRequested || Stopped(job);
    outcome.framesHandedOver = frames;
    return outcome;
}

bool p3dAviCreator::JudgeTheRun(const encoder::RunOutcome& outcome, JobRun& job)
{
    const QString failure = encoder::RunFailureReason(outcome);
    job.framesReported = outcome.framesReported;
    if (failure.isEmpty() && job.partialFrame.isEmpty())
        job.partialFrame = outcome.partialFrame;
    if (!failure.isEmpty()) {
        job.frameUnreadable = job.frameUnreadable || encoder::FramesWentMissing(outcome);
        job.encoderFailed = job.encoderFailed || (outcome.started && !outcome.stopRequested);
        Log("RunExternalApp", "failed: " + failure);
        NoteFailure(failure);
        return false;
    }
    Log("RunExternalApp", "done");
    return true;
}
