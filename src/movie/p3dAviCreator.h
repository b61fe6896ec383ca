#pragma once

#include "movie/EncoderCommand.h"
#include "movie/FrameNames.h"
#include "movie/MovieFrames.h"
#include "movie/Progress.h"
#include "movie/StagedCopies.h"
#include "movie/UnreadableFrame.h"
#include "scan/p3dGetCAEData.h"
#include "util/FileState.h"
#include "util/OutputPlace.h"

#include <QString>
#include <QStringList>

#include <optional>

// The movie job: has the frames found, staged and described by a pattern,
// runs the encoder with the argument lists of the output type, and removes
// its own temporary files.
class p3dAviCreator {
public:
    p3dAviCreator();
    virtual ~p3dAviCreator();

    bool GetTheImages();
    bool CreateAVI();
    QString GetExternalAppPath(QString appName);

    p3dGetCAEData m_CAEData;
    QString m_sInputFolder;
    QString m_sOutputFile;
    float m_fScaleFactor;
    int m_nFrameRate;
    int m_nImageWidth;
    int m_nImageHeight;
    QString m_sLastImageFile;
    // Set by the driver before CreateAVI: the working folder (the first
    // argument), where staged frames, the palette and the capture files go;
    // whether the frames were written by the product's viewer; and what the
    // job needs to know of its surroundings.
    QString m_sWorkingFolder;
    bool m_bPellixImages = false;
    encoder::Settings m_Settings;
    // Why the last CreateAVI failed, in the log's words; empty after success.
    QString m_sFailureReason;
    // What the last CreateAVI made, in one line ("<output>: 120 frames, 800x600,
    // 4.8 s, 1.2 MB"); empty when it made nothing.
    QString m_sMadeSummary;
    // The status line the job draws on a terminal; the driver clears it
    // before it prints the outcome.
    progress::Line m_ProgressLine;

private:
    // The state of one run of CreateAVI, handed from step to step.
    struct JobRun {
        QStringList sources; // the frames found, in frame order: the scan's result, read from here on
        QStringList frames;  // what the encoder reads, in frame order: the sources, or their staged copies
        framenames::InputFormat input;
        encoder::Plan plan;
        QStringList ownFiles;         // files the encoder writes for the job (the palette), once cleared
        int run = 0;                  // the encoder run under way, from 1
        bool frameUnreadable = false; // a run failed because frames went missing
        bool encoderFailed = false;   // the encoder ran and failed (not stopped on request)
        bool captureFailed = false;   // the encoder was not run: a capture file could not be opened
        QString partialFrame;         // what the encoder said when it seemed to read a frame only in part
        int framesReported = -1;      // the last run's own frame count; -1: it printed none
        int stopSignal = 0;           // the signal that stopped the run, once noticed
        outputplace::PrivateFolder
            movie; // the private folder beside the output the encoder writes the movie in, once made
    };

    // True once a stop was asked for; the first time, the log says by which signal.
    bool Stopped(JobRun& job);
    // Logs why the job fails; the first reason is the one the user is told,
    // unless a later diagnosis (`specific`) names the cause more closely.
    void Failed(const std::string& operation, const QString& reason, bool specific = false);
    // Keeps the reason the user is told, by the same rule, where the log line says it otherwise.
    void NoteFailure(const QString& reason, bool specific = false);
    // The staged copies of the frames found, or nothing when staging failed
    // (the copies made so far are removed then). When a stop is asked for,
    // the copies made so far are returned as they are.
    std::optional<staging::StagedCopies> RenameTheImageFiles(JobRun& job);
    framenames::InputFormat GetTheInputFormatFor_ffmpeg(const QStringList& frames);
    // The encoder's path once the runs are planned; empty when the job ends before the encoder.
    QString PrepareTheRuns(JobRun& job);
    // Runs the plan and checks its movie: true when the movie is proven (Finish moves it into place).
    bool RunThePlan(const QString& encoderPath, JobRun& job);
    bool RunExternalApp(const QString& app, const encoder::PlannedRun& planned, JobRun& job);
    // Runs the encoder under the watchdog, showing its progress and obeying a stop.
    encoder::RunOutcome WatchTheEncoder(const encoder::RunRequest& request, JobRun& job);
    // The verdict on one run: logged, and noted for the user when it failed.
    bool JudgeTheRun(const encoder::RunOutcome& outcome, JobRun& job);
    // The movie's own frame count, for containers that may keep fewer frames
    // than they were given, and for runs that did not print their count.
    bool CheckTheMovie(const QString& encoderPath, encoder::FrameCounter counter, const QString& movie, JobRun& job);
    // A WebP's frames marked not to blend over the ones before them.
    bool UnblendTheWebpFrames(const QString& movie);
    // ffprobe beside the encoder, else on the PATH, obeying the job's stop.
    movieframes::Probe ProbeFor(const QString& encoderPath, JobRun& job);
    // Moves the proven movie from its temporary file to the output path.
    bool PutTheMovieInPlace(JobRun& job);
    // Once the job's own files are gone: moves the movie into place unless a
    // stop was asked for, and removes it when it does not get there.
    bool PlaceTheMovie(JobRun& job);
    // The summary of the movie in place, from what the job knows of it.
    QString SummaryOf(const JobRun& job) const;
    // Removes the failed job's temporary movie, and names the frame the
    // encoder could not read, or the frame of another size an output of one
    // frame size could not take, where one can be found.
    void ReportFailedMovie(const QString& encoderPath, JobRun& job);
    // Removes the temporary movie, if it is there, and its private folder.
    void RemoveTheUnfinishedMovie(JobRun& job);
    // Removes the movie's private folder once the movie has left it.
    void RemoveTheMovieFolder(JobRun& job);
    // After the encoder said it read a frame only in part: fails the job
    // naming the frame when one is damaged; otherwise logs that none is.
    bool EveryFrameWhole(const QString& encoderPath, JobRun& job);
    // The first frame that cannot be read whole: Qt's image reader decodes the
    // frames again, and where it finds none, ffprobe (FrameTheDecoderFaulted).
    std::optional<framereading::UnreadableFrame> FirstBadFrame(const QString& encoderPath, JobRun& job);
    // The first frame the encoder's decoder could not decode or complained
    // about, found by ffprobe decoding the series again: for the frames Qt's
    // reader cannot tell (TIFF here, a JPEG with damaged data).
    std::optional<framereading::UnreadableFrame> FrameTheDecoderFaulted(const QString& encoderPath, JobRun& job);
    // Removes the staged copies and the run's own files; logs what stays.
    staging::RemovalReport RemoveTemporaryFiles(staging::StagedCopies& staged, const JobRun& job);
    // How the job came to its end once the frames were staged.
    enum class Ending {
        Stopped,       // a stop was asked for before the encoder was prepared
        NotPrepared,   // no encoder, or a check before the first run failed
        EncoderFailed, // a run or a check of its movie failed (or a stop came while running)
        Encoded,
    };
    // The one way out after staging: removes the copies and the files the
    // job made, then moves an encoded movie into place (PlaceTheMovie),
    // sweeps the working folder, logs how the job ended, and gives its result.
    bool Finish(staging::StagedCopies& staged, JobRun& job, Ending ending);
};
