#include "movie/MovieJob.h"

#include "movie/EncoderCommand.h"
#include "movie/EncoderPaths.h"
#include "movie/FfmpegMessages.h"
#include "movie/FfprobeReports.h"
#include "movie/FrameChecks.h"
#include "movie/FrameNames.h"
#include "movie/MovieFrames.h"
#include "movie/MovieSummary.h"
#include "movie/UnreadableFrame.h"
#include "movie/WebpFrames.h"
#include "util/OwnFile.h"
#include "util/StopSignals.h"
#include "util/ToolFiles.h"
#include "util/plGlobals.h"

#include <QFile>
#include <QFileInfo>

#include <exception>
#include <utility>

namespace moviejob {

namespace {

const std::string kPrefix = "PellixAnimationConsole::p3dAviCreator::";
const char* const kErrorCaptureName = "StdErrorFile_Movie.txt";
const char* const kOutputCaptureName = "StdOutputFile_Movie.txt";
// The exit code QProcess reports for a process that never ran.
const int kNeverRanExitCode = 0;

// The job's lines: "PellixAnimationConsole::p3dAviCreator::<operation>():<event>".
void Log(JobLog& log, const std::string& operation, const QString& event)
{
    log.Line(kPrefix + operation + "():" + event.toStdString());
}

QString StoppedBy(int signal) { return QString("stopped by ") + stopsignals::NameOf(signal); }

QString CannotBeRead(const framereading::UnreadableFrame& unreadable)
{
    return "frame " + unreadable.frame + " cannot be read: " + unreadable.reason;
}

encoder::OutputType OutputTypeOf(const QString& output)
{
    return encoder::OutputTypeForExtension(pxGlobals::GetFileExtn(output.toStdString()));
}

// What an exception that reached a catch says of itself.
QString WhatWasCaught(std::exception_ptr caught)
{
    try {
        std::rethrow_exception(caught);
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return "an exception of unknown type";
    }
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

// How the job came to its end once the frames were staged.
enum class Ending {
    Stopped,     // a stop was asked for before the encoder was prepared
    NotPrepared, // no encoder, or a check before the first run failed
    Failed,      // a run or a check of its movie failed (or a stop came while running)
    Encoded,
};

// The state of one job, handed from step to step.
struct JobRun {
    QStringList sources; // the frames found, in frame order
    QStringList frames;  // what the encoder reads, in frame order: the sources, or their staged copies
    framenames::InputFormat input;
    QString encoderPath;
    encoder::Plan plan;
    QStringList ownFiles;             // files the encoder writes for the job (the palette), once cleared
    int run = 0;                      // the encoder run under way, from 1
    bool frameUnreadable = false;     // a run failed because frames went missing
    bool encoderFailed = false;       // the encoder ran and failed (not stopped on request)
    bool captureFailed = false;       // the encoder was not run: a capture file could not be opened
    QString partialFrame;             // what the encoder said when it seemed to read a frame only in part
    int framesReported = -1;          // the last run's own frame count; -1: it printed none
    int stopSignal = 0;               // the signal that stopped the job, once noticed
    outputplace::PrivateFolder movie; // the private folder the encoder writes the movie in, once made
};

class Job {
public:
    Job(const JobSpec& spec, JobServices& services)
        : m_spec(spec)
        , m_services(services)
        , m_type(OutputTypeOf(spec.outputFile))
    {
        m_outcome.width = spec.imageWidth;
        m_outcome.height = spec.imageHeight;
    }

    JobOutcome Run();

private:
    void Log(const std::string& operation, const QString& event) { moviejob::Log(m_services.log, operation, event); }
    // Logs the reason under the operation and gives it as the failure.
    Failure Failed(const std::string& operation, FailureKind kind, const QString& reason);
    // Logs a diagnosis of a failed movie; the last one is what the user is told.
    void Diagnosed(const QString& diagnosis);
    // True once a stop was asked for; the first time, the log says by which signal.
    bool Stopped();

    Result<staging::StagedCopies> FindAndStage();
    Step RefusedSettings();
    Result<QStringList> FindTheFrames();
    Step CheckTheFrames(const QStringList& found);
    Result<staging::StagedCopies> RenameTheImageFiles();
    Result<QString> PrepareTheRuns();
    Step PlanTheRuns();
    Step RunThePlan();
    Step RunOnce(const encoder::PlannedRun& planned);
    Step RunExternalApp(const encoder::PlannedRun& planned);
    Step RunWithCaptures(const encoder::PlannedRun& planned);
    encoder::RunOutcome WatchTheEncoder(const encoder::RunRequest& request);
    Step JudgeTheRun(const encoder::RunOutcome& outcome);
    Step CheckTheMovie(encoder::FrameCounter counter, const QString& movie);
    movieframes::Probe ProbeFor();
    Step EveryFrameWhole();
    void DiagnoseTheFailedMovie();
    std::optional<framereading::UnreadableFrame> FirstBadFrame();
    std::optional<framereading::UnreadableFrame> FrameTheDecoderFaulted();
    JobOutcome Finish(staging::StagedCopies& staged, Ending ending, std::optional<Failure> failure);
    void RemoveTemporaryFiles(staging::StagedCopies& staged);
    void LogRemovalFailures(const staging::RemovalReport& report);
    Step PlaceTheMovie();
    Step PutTheMovieInPlace();
    QString Summary();
    void RemoveTheUnfinishedMovie();
    void RemoveTheMovieFolder();

    const JobSpec& m_spec;
    JobServices& m_services;
    const encoder::OutputType m_type;
    JobRun m_run;
    JobOutcome m_outcome;
};

Failure Job::Failed(const std::string& operation, FailureKind kind, const QString& reason)
{
    Log(operation, reason);
    return Failure{kind, reason};
}

void Job::Diagnosed(const QString& diagnosis)
{
    Log("CreateAVI", diagnosis);
    m_outcome.diagnosis = diagnosis;
}

bool Job::Stopped()
{
    if (m_run.stopSignal == 0) {
        m_run.stopSignal = m_services.stop.Received();
        if (m_run.stopSignal)
            Log("CreateAVI", StoppedBy(m_run.stopSignal));
    }
    return m_run.stopSignal != 0;
}

JobOutcome Job::Run()
{
    Log("CreateAVI", "Start");
    Result<staging::StagedCopies> staged = FindAndStage();
    if (!staged) {
        m_outcome.failure = staged.failure();
        return std::move(m_outcome);
    }
    m_run.frames = m_spec.pellixImages ? m_run.sources : staged->paths();
    if (Stopped())
        return Finish(*staged, Ending::Stopped, std::nullopt);
    const Result<QString> encoderPath = PrepareTheRuns();
    if (!encoderPath)
        return Finish(*staged, Ending::NotPrepared, encoderPath.failure());
    m_run.encoderPath = *encoderPath;
    const Step encoded = RunThePlan();
    if (!encoded)
        return Finish(*staged, Ending::Failed, encoded.failure());
    return Finish(*staged, Ending::Encoded, std::nullopt);
}

// Everything before the encoder that can refuse the job, then the staging.
Result<staging::StagedCopies> Job::FindAndStage()
{
    if (const Step refused = RefusedSettings(); !refused)
        return refused.failure();
    const Result<QStringList> found = FindTheFrames();
    if (!found)
        return found.failure();
    if (const Step checked = CheckTheFrames(*found); !checked)
        return checked.failure();
    m_run.sources = *found;
    if (m_spec.pellixImages || Stopped())
        return staging::StagedCopies();
    return RenameTheImageFiles();
}

Step Job::RefusedSettings()
{
    for (const QString& problem : {encoder::TimeFactorProblem(m_spec.scaleFactor, m_type),
                                   encoder::NumberFieldProblem(m_spec.outputFile, m_spec.workFolder, m_type)}) {
        if (!problem.isEmpty())
            return Failed("CreateAVI", FailureKind::Setting, problem);
    }
    return Done{};
}

Result<QStringList> Job::FindTheFrames()
{
    m_outcome.scan = GetTheImages(m_spec.inputFolder, m_services);
    const p3dGetCAEData& scan = m_outcome.scan;
    // Such images would be left out, or staged under names that are no file.
    if (!scan.m_lstUnreadableNames.isEmpty())
        return Failed("CreateAVI", FailureKind::ImageNames,
                      framechecks::UnreadableNamesText(m_spec.inputFolder, scan.m_lstUnreadableNames));
    if (scan.m_lstFramePaths.isEmpty()) {
        // A forgotten working folder makes the image folder the output's path: say that it is not there.
        return Failed("CreateAVI", FailureKind::NoFrames,
                      m_services.disk.Exists(m_spec.inputFolder)
                          ? "no frames found in " + m_spec.inputFolder
                          : "the image folder " + m_spec.inputFolder + " does not exist");
    }
    return scan.m_lstFramePaths;
}

Step Job::CheckTheFrames(const QStringList& found)
{
    if (const auto mismatch = framechecks::FirstFrameOfAnotherFormat(found))
        return Failed("CreateAVI", FailureKind::Frames, framechecks::FormatMismatchText(*mismatch));
    const QList<framechecks::KeptFile> ownFiles = {{m_spec.logFile, "the run log"},
                                                   {m_spec.workFolder + "/" + kErrorCaptureName, "the capture file"},
                                                   {m_spec.workFolder + "/" + kOutputCaptureName, "the capture file"}};
    const auto realPath = [](const QString& path) { return QFileInfo(path).canonicalFilePath(); };
    if (const auto kept = framechecks::KeptFileAtOutput(m_spec.outputFile, found, ownFiles, fsutil::StateOf, realPath))
        return Failed("CreateAVI", FailureKind::Frames, framechecks::OutputOverwritesText(m_spec.outputFile, *kept));
    if (!encoder::ReplacesExistingOutput(m_type) && m_services.disk.Taken(m_spec.outputFile))
        return Failed("CreateAVI", FailureKind::OutputExists, encoder::ExistingOutputText(m_spec.outputFile));
    return Done{};
}

Result<staging::StagedCopies> Job::RenameTheImageFiles()
{
    Log("RenameTheImageFiles", "Start");
    const QStringList& sources = m_run.sources;
    // Every copy carries the pattern's extension, so that one format spelled
    // in several ways (jpg, JPG, jpeg) is read as one sequence.
    staging::Staging staging = m_services.disk.Stage(
        sources, m_spec.workFolder, framenames::PatternExtension(sources.first()), [this] { return Stopped(); },
        [this](const QString& target, int number, int total) {
            Log("RenameTheImageFiles", " " + target);
            m_services.progress.Show(progress::StagingText(number, total), number == total);
        });
    if (!staging.failure.isEmpty()) {
        const Failure failure = Failed("RenameTheImageFiles", FailureKind::Staging, staging.failure);
        LogRemovalFailures(staging.copies.RemoveAll());
        return failure;
    }
    if (!m_run.stopSignal)
        Log("RenameTheImageFiles", "End");
    return std::move(staging.copies);
}

Result<QString> Job::PrepareTheRuns()
{
    Log("GetTheInputFormatFor_ffmpeg", "Start");
    m_outcome.lastImageFile = m_run.frames.last();
    m_run.input = framenames::InputFormatOf(m_run.frames, m_spec.workFolder, m_spec.pellixImages);
    Log("GetTheInputFormatFor_ffmpeg", "End");
    if (m_spec.pellixImages) {
        const QString problem = framechecks::ProductFrameProblem(m_run.frames, m_spec.workFolder, m_run.input.width,
                                                                 m_run.input.extension, fsutil::StateOf);
        if (!problem.isEmpty())
            return Failed("CreateAVI", FailureKind::ProductFrames, problem);
    }
    const Result<QString> encoderPath = GetExternalAppPath("ffmpeg", m_spec.surroundings, m_services);
    if (!encoderPath)
        return encoderPath;
    if (const Step planned = PlanTheRuns(); !planned)
        return planned.failure();
    return encoderPath;
}

Step Job::PlanTheRuns()
{
    // The encoder writes in a private folder of this job's own beside the
    // output; the movie takes the output's place only once it is proven.
    m_run.movie = m_services.disk.MakePrivateFolder(m_spec.outputFile);
    if (!m_run.movie.isOpen())
        return Failed("CreateAVI", FailureKind::NoPlace,
                      encoder::NoPlaceBesideText(m_spec.outputFile, m_run.movie.error()));
    encoder::JobValues values;
    values.pattern = m_run.input.pattern;
    values.paletteFile = m_spec.workFolder + "/" + toolfiles::kPaletteName;
    values.outputFile = m_run.movie.encoderPath();
    values.frameRate = m_spec.frameRate;
    values.factor = m_spec.scaleFactor;
    values.width = m_spec.imageWidth;
    values.height = m_spec.imageHeight;
    values.framesHandedOver = m_run.frames.size();
    values.frameExtension = m_run.input.extension;
    // One header: the frames are fitted into the first one as shown.
    const framereading::FrameLook first = framereading::LookOf(m_run.frames.first());
    values.firstFrameShown = first.shown;
    values.firstFrameHasAlpha = first.hasAlpha;
    m_run.plan = encoder::PlanRuns(m_type, values);
    m_outcome.width = m_run.plan.width;
    m_outcome.height = m_run.plan.height;
    // The encoder follows links and opens what it finds: the names of the
    // files it writes for the job (the palette) are cleared first.
    for (const QString& file : m_run.plan.intermediateFiles) {
        const QString problem = m_services.disk.ClearForWriting(file);
        if (!problem.isEmpty()) {
            const Failure failure = Failed("CreateAVI", FailureKind::OwnFile, problem);
            RemoveTheUnfinishedMovie();
            return failure;
        }
    }
    // Only names the job has cleared are its own to remove at the end.
    m_run.ownFiles = m_run.plan.intermediateFiles;
    return Done{};
}

Step Job::RunThePlan()
{
    // Every run goes ahead whatever the one before did, unless a stop was
    // asked for; the first failure is the job's.
    std::optional<Failure> first;
    for (m_run.run = 1; m_run.run <= m_run.plan.runs.size() && !Stopped(); ++m_run.run) {
        const Step ran = RunOnce(m_run.plan.runs[m_run.run - 1]);
        if (!ran && !first)
            first = ran.failure();
    }
    if (!first && !m_run.partialFrame.isEmpty() && !Stopped()) {
        if (const Step whole = EveryFrameWhole(); !whole)
            first = whole.failure();
    }
    // A stop asked for before the verdict fails the job, however far the runs came.
    if (!first && Stopped())
        first = Failure{FailureKind::Stopped, StoppedBy(m_run.stopSignal)};
    if (!m_run.stopSignal)
        m_services.progress.Clear();
    if (!first)
        return Done{};
    DiagnoseTheFailedMovie();
    return *first;
}

// One run, and the checks of what it wrote.
Step Job::RunOnce(const encoder::PlannedRun& planned)
{
    if (const Step ran = RunExternalApp(planned); !ran)
        return ran;
    if (planned.unblendWebpFrames) {
        const QString problem = webp::MarkFramesNotBlended(planned.output);
        if (!problem.isEmpty())
            return Failed("CreateAVI", FailureKind::Movie, problem);
    }
    const encoder::FrameCounter counter = encoder::CounterAfterTheRun(planned, m_run.framesReported);
    if (counter != encoder::FrameCounter::None)
        return CheckTheMovie(counter, planned.output);
    return Done{};
}

Step Job::RunExternalApp(const encoder::PlannedRun& planned)
{
    Log("RunExternalApp", "Start");
    if (planned.args.isEmpty()) {
        Log("RunExternalApp", "ArgsList is empty");
        return Failure{FailureKind::Encoder, QString()};
    }
    try {
        QString line = "Args->" + m_run.encoderPath + " ";
        for (const QString& arg : planned.args)
            line += arg + " ";
        Log("RunExternalApp", line);
        if (!m_spec.surroundings.limitValid)
            Log("RunExternalApp",
                "PELLIX_ENCODER_TIMEOUT is not a whole number of seconds, using the default of "
                    + QString::number(encoder::kDefaultTimeoutSeconds) + " s");
        return RunWithCaptures(planned);
    } catch (...) {
        return Failed("RunExternalApp", FailureKind::Exception,
                      "QProcess():Exception caught: " + WhatWasCaught(std::current_exception()));
    }
}

Step Job::RunWithCaptures(const encoder::PlannedRun& planned)
{
    // The captures are handed over as the files opened here, so nothing under their names is followed.
    QString problem;
    const fsutil::OwnFile errorCapture = OpenCapture(m_spec.workFolder + "/" + kErrorCaptureName, &problem);
    const fsutil::OwnFile outputCapture =
        problem.isEmpty() ? OpenCapture(m_spec.workFolder + "/" + kOutputCaptureName, &problem) : fsutil::OwnFile();
    if (!problem.isEmpty()) {
        m_services.log.Line("Process Exit Code : " + std::to_string(kNeverRanExitCode));
        m_run.captureFailed = true;
        Log("RunExternalApp", "failed: " + problem);
        return Failure{FailureKind::Capture, problem};
    }
    encoder::RunRequest request;
    request.program = m_run.encoderPath;
    request.args = planned.args;
    request.errorCapture = errorCapture.path();
    request.outputCapture = outputCapture.path();
    request.output = planned.output;
    request.framePrefix = m_spec.pellixImages ? framenames::kProductPrefix : framenames::kStagedPrefix;
    request.limitMs = m_spec.surroundings.limitMs;
    request.reportsFrameCount = planned.reportsFrameCount;
    const encoder::RunOutcome outcome = WatchTheEncoder(request);
    m_services.log.Line("Process Exit Code : " + std::to_string(outcome.exitCode));
    return JudgeTheRun(outcome);
}

encoder::RunOutcome Job::WatchTheEncoder(const encoder::RunRequest& request)
{
    const int frames = m_run.frames.size();
    const int runs = m_run.plan.runs.size();
    progress::Line& line = m_services.progress;
    encoder::RunOutcome outcome = m_services.runner.Run(
        request, [this] { return Stopped(); },
        [&, frames, runs](const watchdog::Sample& sample, qint64 elapsedMs) {
            if (!line.enabled())
                return;
            int frame = ffmpeg::FrameFromStatistics(encoder::TailOf(request.errorCapture));
            if (frame < 0)
                frame = sample.openFrame;
            line.Show(progress::EncodingText(m_run.run, runs, frame, frames, elapsedMs));
        });
    // An encoder that ended by the same signal (Ctrl-C reaches the whole process group) was stopped too.
    outcome.stopRequested = outcome.stopRequested || Stopped();
    outcome.framesHandedOver = frames;
    return outcome;
}

Step Job::JudgeTheRun(const encoder::RunOutcome& outcome)
{
    const QString failure = encoder::RunFailureReason(outcome);
    m_run.framesReported = outcome.framesReported;
    if (failure.isEmpty() && m_run.partialFrame.isEmpty())
        m_run.partialFrame = outcome.partialFrame;
    if (failure.isEmpty()) {
        Log("RunExternalApp", "done");
        return Done{};
    }
    m_run.frameUnreadable = m_run.frameUnreadable || encoder::FramesWentMissing(outcome);
    m_run.encoderFailed = m_run.encoderFailed || (outcome.started && !outcome.stopRequested);
    Log("RunExternalApp", "failed: " + failure);
    return Failure{FailureKind::Encoder, failure};
}

Step Job::CheckTheMovie(encoder::FrameCounter counter, const QString& movie)
{
    const movieframes::FrameCount count = movieframes::CountFrames(counter, movie, ProbeFor());
    QString problem = count.problem;
    if (problem.isEmpty())
        problem = encoder::MovieFrameProblem(count.frames, m_run.frames.size());
    if (!problem.isEmpty())
        return Failed("CreateAVI", FailureKind::Movie, problem);
    return Done{};
}

// ffprobe comes with ffmpeg: beside the encoder first, then on the PATH; it obeys the job's stop.
movieframes::Probe Job::ProbeFor()
{
    const QString beside = QFileInfo(m_run.encoderPath).path() + "/ffprobe";
    const QString path = m_services.disk.IsExecutable(beside) ? beside : m_spec.surroundings.probeOnPath;
    return {path, m_spec.surroundings.limitMs, [this] { return Stopped(); }, &m_services.runner};
}

// After the encoder said it read a frame only in part: fails the job naming
// the frame when one is damaged; otherwise logs that none is.
Step Job::EveryFrameWhole()
{
    if (const auto unreadable = FirstBadFrame())
        return Failed("CreateAVI", FailureKind::Frame, CannotBeRead(*unreadable));
    Log("CreateAVI", "the encoder said \"" + m_run.partialFrame + "\", but every frame reads whole");
    return Done{};
}

// Removes the failed job's temporary movie, and names the frame the encoder
// could not read, or the frame an output of one frame size or turn could not
// take, where one can be found.
void Job::DiagnoseTheFailedMovie()
{
    // Only this job's own temporary file goes: the output path is never touched by a failed job.
    RemoveTheUnfinishedMovie();
    if (m_run.stopSignal)
        return;
    // Only now, on the way out, are frames looked at again: a frame that holds
    // another format than its name says explains the encoder's failure,
    if (m_run.encoderFailed) {
        if (const auto notItsFormat = framechecks::FirstFrameNotItsFormat(m_run.sources, framereading::ContentOf))
            return Diagnosed(framechecks::ContentMismatchText(*notItsFormat));
    }
    // then frames are decoded a second time to find the bad one,
    if (m_run.frameUnreadable) {
        if (const auto unreadable = FirstBadFrame())
            Diagnosed(CannotBeRead(*unreadable));
    }
    // and their headers read to find one of another size as shown, which some outputs cannot take,
    if (m_run.plan.framesOfOneSize) {
        if (const auto mismatch = framechecks::FirstFrameOfAnotherSize(m_run.sources, framereading::ShownSizeOf))
            Diagnosed(framechecks::SizeMismatchText(*mismatch));
    }
    // or one turned otherwise than the frame before it.
    if (m_run.plan.framesOfOneTurn) {
        const auto turnOf = [](const QString& frame) { return framereading::LookOf(frame).turn; };
        if (const auto turned = framechecks::FirstFrameTurnedOtherwise(m_run.sources, turnOf))
            Diagnosed(framechecks::TurnChangeText(*turned));
    }
}

// The first frame that cannot be read whole: Qt's image reader decodes the
// frames again, and where it finds none, ffprobe.
std::optional<framereading::UnreadableFrame> Job::FirstBadFrame()
{
    std::optional<framereading::UnreadableFrame> unreadable = framereading::FirstUnreadableFrame(m_run.sources);
    if (!unreadable && !Stopped())
        unreadable = FrameTheDecoderFaulted();
    return unreadable;
}

// The first frame the encoder's decoder could not decode or complained about,
// found by ffprobe decoding the series again: for the frames Qt's reader
// cannot tell (TIFF here, a JPEG with damaged data).
std::optional<framereading::UnreadableFrame> Job::FrameTheDecoderFaulted()
{
    const movieframes::Probe probe = ProbeFor();
    if (probe.path.isEmpty())
        return std::nullopt;
    // The series holds the frames found, in order, staged or not.
    const QStringList& found = m_run.sources;
    if (!ffprobe::SeriesReportedWhole(m_run.input.extension)) {
        for (int i = 0; i < found.size() && !Stopped(); ++i) {
            const QString frame = encoder::AsEncoderPath(m_run.frames[i]);
            if (const auto damaged = movieframes::FirstDamageReported(probe, frame, 1))
                return framereading::UnreadableFrame{found[i], damaged->said};
        }
        return std::nullopt;
    }
    const std::optional<ffprobe::DamagedFrame> damaged =
        movieframes::FirstDamageReported(probe, m_run.input.pattern, found.size());
    if (!damaged || damaged->index >= found.size())
        return std::nullopt;
    return framereading::UnreadableFrame{found[damaged->index], damaged->said};
}

// The one way out after staging: removes the copies and the files the job
// made, then moves an encoded movie into place, sweeps the working folder,
// logs how the job ended, and gives its outcome.
JobOutcome Job::Finish(staging::StagedCopies& staged, Ending ending, std::optional<Failure> failure)
{
    m_outcome.failure = std::move(failure);
    // A job that never came to the encoder ends at once: only its copies go
    // (the working folder is swept by the driver), and the log has said why.
    if (ending == Ending::NotPrepared) {
        LogRemovalFailures(staged.RemoveAll());
        return std::move(m_outcome);
    }
    if (m_run.stopSignal)
        m_services.progress.End();
    RemoveTemporaryFiles(staged);
    // Only now, with nothing of the job left to remove, does the movie take its place.
    if (ending == Ending::Encoded) {
        if (const Step placed = PlaceTheMovie(); !placed) {
            ending = Ending::Failed;
            m_outcome.failure = placed.failure();
        }
    }
    m_services.disk.Sweep(m_spec.workFolder);
    if (m_run.stopSignal) {
        Log("CreateAVI", StoppedBy(m_run.stopSignal) + ", no animation was made");
        m_outcome.failure = Failure{FailureKind::Stopped, StoppedBy(m_run.stopSignal)};
        m_outcome.diagnosis.clear();
        return std::move(m_outcome);
    }
    if (ending != Ending::Encoded) {
        Log("CreateAVI",
            m_run.captureFailed ? "the encoder was not run (a capture file could not be opened), no animation was made"
                                : "encoder failed, no animation was made");
        return std::move(m_outcome);
    }
    Log("CreateAVI", "End");
    m_outcome.made = true;
    return std::move(m_outcome);
}

// Removes the staged copies and the job's own files, logging what stays and how many copies went.
void Job::RemoveTemporaryFiles(staging::StagedCopies& staged)
{
    const int stagedCount = staged.size();
    const staging::RemovalReport report = staged.RemoveAll();
    LogRemovalFailures(report);
    staging::RemovalReport intermediate;
    for (const QString& file : m_run.ownFiles)
        intermediate.Add(file, m_services.disk.Remove(file));
    LogRemovalFailures(intermediate);
    if (stagedCount == 0)
        Log("CreateAVI", "no temp image files are created for ffmpeg");
    else
        Log("CreateAVI", "deleted " + QString::number(report.removed) + " temp image files (created for ffmpeg)");
}

void Job::LogRemovalFailures(const staging::RemovalReport& report)
{
    for (const staging::RemovalReport::Failure& failure : report.failures)
        Log("CreateAVI", "could not remove " + failure.path + ": " + failure.reason);
}

// Once the job's own files are gone: moves the movie into place unless a
// stop was asked for (the last look: one that comes later finds the movie in
// place), and removes it when it does not get there.
Step Job::PlaceTheMovie()
{
    const Step placed =
        Stopped() ? Step(Failure{FailureKind::Stopped, StoppedBy(m_run.stopSignal)}) : PutTheMovieInPlace();
    if (!placed)
        RemoveTheUnfinishedMovie();
    else
        m_outcome.summary = Summary();
    return placed;
}

Step Job::PutTheMovieInPlace()
{
    const outputplace::Move move = m_run.movie.MoveIntoPlace(
        m_spec.outputFile,
        m_run.plan.replacesOutput ? outputplace::Replacing::Allowed : outputplace::Replacing::Refused);
    switch (move.result) {
    case outputplace::Move::Result::Moved:
        Log("CreateAVI", "moved " + m_run.movie.moviePath() + " to " + m_spec.outputFile);
        RemoveTheMovieFolder();
        return Done{};
    case outputplace::Move::Result::OutputExists:
        return Failed("CreateAVI", FailureKind::Move, encoder::OutputAppearedText(m_spec.outputFile));
    case outputplace::Move::Result::Failed: break;
    }
    return Failed("CreateAVI", FailureKind::Move, encoder::MoveFailedText(m_spec.outputFile, move.reason));
}

// The movie in place, from what the job knows of it.
QString Job::Summary()
{
    summary::Movie movie;
    movie.output = m_spec.outputFile;
    movie.frames = m_run.frames.size();
    movie.size = summary::MovieSize(m_type, framereading::ShownSizeOf(m_run.sources.first()), m_run.plan.width,
                                    m_run.plan.height);
    movie.seconds = summary::LengthSeconds(m_type, movie.frames, m_spec.frameRate, m_spec.scaleFactor);
    movie.bytes = m_services.disk.SizeOf(m_spec.outputFile);
    return summary::Line(movie);
}

void Job::RemoveTheUnfinishedMovie()
{
    if (!m_run.movie.isOpen())
        return;
    const fsutil::Removal removal = m_services.disk.Remove(m_run.movie.encoderPath());
    if (removal.result == fsutil::Removal::Result::Removed)
        Log("CreateAVI", "removed the unfinished output " + m_run.movie.moviePath());
    else if (removal.result == fsutil::Removal::Result::Failed)
        Log("CreateAVI", "could not remove the unfinished output " + m_run.movie.moviePath() + ": " + removal.reason);
    RemoveTheMovieFolder();
}

void Job::RemoveTheMovieFolder()
{
    const QString folder = m_run.movie.folder();
    const QString left = m_run.movie.Remove();
    if (!left.isEmpty())
        Log("CreateAVI", "could not remove the folder " + folder + ": " + left);
}

} // namespace

QString MessageForUser(const JobOutcome& outcome)
{
    if (outcome.made)
        return QString();
    if (!outcome.diagnosis.isEmpty())
        return outcome.diagnosis;
    return outcome.failure ? outcome.failure->text : QString();
}

JobOutcome RunJob(const JobSpec& spec, JobServices& services) { return Job(spec, services).Run(); }

p3dGetCAEData GetTheImages(const QString& imageFolder, JobServices& services)
{
    Log(services.log, "GetTheImages", "Start");
    // A fresh scanner for every run, so that nothing of an earlier one is counted again.
    p3dGetCAEData scan = services.disk.Scan(imageFolder);
    Log(services.log, "GetTheImages", "End");
    return scan;
}

Result<QString> GetExternalAppPath(const QString& appName, const encoder::Settings& surroundings, JobServices& services)
{
    const auto log = [&services](const QString& event) { Log(services.log, "GetExternalAppPath", event); };
    log("Start");
    try {
        const QString local = surroundings.toolFolder + "/" + appName;
        log("Local Path:" + local);
        if (services.disk.IsFile(local)) {
            log("End");
            return local;
        }
        log("App is not available at local folder");
        if (!surroundings.pellixDir) {
            log("PELLIX_DIR is not set");
            return Failure{FailureKind::NoEncoder, "the encoder is not at " + local + ", and PELLIX_DIR is not set"};
        }
        const QString candidate = *surroundings.pellixDir + "/PellixViewer/" + appName;
        log("PELLIX_DIR Path:" + candidate);
        if (services.disk.IsFile(candidate)) {
            log("End");
            return candidate;
        }
        log("App is missing");
        return Failure{FailureKind::NoEncoder, "the encoder is neither at " + local + " nor at " + candidate};
    } catch (...) {
        const QString caught = "Exception caught: " + WhatWasCaught(std::current_exception());
        log(caught);
        return Failure{FailureKind::Exception, caught};
    }
}

} // namespace moviejob
