#include "movie/EncoderRun.h"

#include "movie/FfmpegMessages.h"
#include "util/FileState.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace encoder {

namespace {

const int kLookEveryMs = 200;
const int kTerminateGraceMs = 2000;

// A child that dies with the tool: should the tool be killed outright (SIGKILL,
// the OOM killer), which it cannot clean up after, the kernel kills the
// encoder too instead of leaving it to finish a movie nobody will check.
class ChildOfTheTool : public QProcess {
protected:
    void setupChildProcess() override
    {
        // Runs in the child between fork and exec; a tool already gone by then
        // has made the child init's, which the death signal would never reach.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != m_tool)
            ::raise(SIGKILL);
    }

private:
    const pid_t m_tool = ::getpid();
};

void Stop(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(kTerminateGraceMs)) {
        process.kill();
        process.waitForFinished(-1);
    }
}

qint64 SizeOf(const QString& path)
{
    if (path.isEmpty())
        return -1;
    const std::optional<fsutil::FileState> state = fsutil::StateOf(path);
    return state ? state->size : -1;
}

watchdog::Sample Look(const RunRequest& request, qint64 pid)
{
    watchdog::Sample sample;
    sample.errorCaptureSize = SizeOf(request.errorCapture);
    sample.outputCaptureSize = SizeOf(request.outputCapture);
    sample.outputSize = SizeOf(request.output);
    if (!request.framePrefix.isEmpty())
        sample.openFrame = watchdog::FrameOpenedByProcess(pid, request.framePrefix);
    sample.cpuTicks = watchdog::CpuTicksOfProcess(pid);
    return sample;
}

enum class Ending { Ended, Silent, StopRequested };

Ending WaitForTheEnd(QProcess& process, const RunRequest& request, const StopRequested& stopRequested,
                     const ProgressShown& progressShown)
{
    watchdog::Watchdog dog(request.limitMs);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (process.waitForFinished(kLookEveryMs) || process.state() == QProcess::NotRunning)
            return Ending::Ended;
        if (stopRequested && stopRequested())
            return Ending::StopRequested;
        const watchdog::Sample sample = Look(request, process.processId());
        if (progressShown)
            progressShown(sample, clock.elapsed());
        if (dog.Expired(sample, clock.elapsed()))
            return Ending::Silent;
    }
}

// The first line holding one of the markers anywhere in the file, read in
// pieces so that a capture of any size costs little memory.
QByteArray FirstLineWith(const QString& path, const QList<QByteArray>& markers)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const qint64 piece = 1 << 20;
    int longest = 0;
    for (const QByteArray& marker : markers)
        longest = std::max(longest, int(marker.size()));
    QByteArray carried;
    while (!file.atEnd()) {
        const QByteArray text = carried + file.read(piece);
        const int at = ffmpeg::FirstMarkerAt(text, markers);
        if (at >= 0) {
            QByteArray line = text.mid(at);
            while (!file.atEnd() && line.indexOf('\n') < 0 && line.indexOf('\r') < 0 && line.size() < 4096)
                line += file.read(256);
            return line;
        }
        // Keep the end in case a marker straddles two pieces.
        carried = text.right(longest);
    }
    return QByteArray();
}

void ReadWhatItSaid(const RunRequest& request, RunOutcome& outcome)
{
    const QByteArray lastMessages = TailOf(request.errorCapture, 65536);
    outcome.writeError = ffmpeg::OutputWriteError(lastMessages);
    outcome.lastError = ffmpeg::LastErrorLine(lastMessages);
    outcome.decodeError = ffmpeg::DecodeErrorLine(FirstLineWith(request.errorCapture, {ffmpeg::kDecodeErrorMarker}));
    outcome.partialFrame = ffmpeg::PartialFrameLine(FirstLineWith(request.errorCapture, ffmpeg::kPartialFrameMarkers));
    if (request.reportsFrameCount)
        outcome.framesReported = ffmpeg::FrameFromStatistics(lastMessages);
}

void MeasureTheOutput(const RunRequest& request, RunOutcome& outcome)
{
    if (request.output.isEmpty())
        return;
    const std::optional<fsutil::FileState> written = fsutil::StateOf(request.output);
    outcome.expectedOutput = request.output;
    outcome.outputExists = written.has_value();
    outcome.outputSize = written ? written->size : 0;
}

} // namespace

RunOutcome RunWatched(const RunRequest& request, const StopRequested& stopRequested, const ProgressShown& progressShown)
{
    RunOutcome outcome;
    outcome.limitMs = request.limitMs;

    ChildOfTheTool process;
    // The program must never wait for an answer: its standard input reads end-of-file at once.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(request.errorCapture, QIODevice::Truncate);
    process.setStandardOutputFile(request.outputCapture, QIODevice::Truncate);
    process.start(request.program, request.args, QIODevice::ReadWrite);

    const Ending ending = WaitForTheEnd(process, request, stopRequested, progressShown);
    if (process.error() == QProcess::FailedToStart) {
        outcome.started = false;
        outcome.startError = process.errorString();
    } else if (ending != Ending::Ended) {
        outcome.stoppedWithoutProgress = ending == Ending::Silent;
        outcome.stopRequested = ending == Ending::StopRequested;
        Stop(process);
    }
    outcome.crashed = process.exitStatus() == QProcess::CrashExit;
    outcome.exitCode = process.exitCode();

    MeasureTheOutput(request, outcome);
    ReadWhatItSaid(request, outcome);
    return outcome;
}

QByteArray TailOf(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    file.seek(std::max<qint64>(0, file.size() - bytes));
    return file.readAll();
}

} // namespace encoder
