#pragma once

#include "movie/RunVerdict.h"
#include "movie/Watchdog.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Runs one program the way the encoder is run: standard input from the null
// device, standard error and output into two capture files, watched until it
// ends, shows no progress for too long, or a stop is requested. It neither
// logs nor knows the job; what it saw comes back as a RunOutcome.
namespace encoder {

struct RunRequest {
    QString program;
    QStringList args;
    // Standard error goes to the file this path reaches, truncated first;
    // standard output likewise. The job hands over "/proc/self/fd/N" of files
    // it opened itself, so that nothing standing under their names is followed.
    QString errorCapture;
    QString outputCapture;
    QString output;      // the file the run writes: watched while it runs, measured after; empty: none
    QString framePrefix; // a frame file of this name prefix held open counts as progress; empty: not looked for
    int limitMs = -1;    // how long the program may show no progress; -1: for ever
    bool reportsFrameCount = false; // the program prints its frame count ("frame=  12 ...")
};

// Asked at every look at the running program; true stops it.
using StopRequested = std::function<bool()>;
// Told what the program shows at every look, and the time since it started.
using ProgressShown = std::function<void(const watchdog::Sample& sample, qint64 elapsedMs)>;

// Starts the program and returns once it has ended or has been stopped
// (terminated, killed after a grace, and waited for), so that nothing it
// reads is removed under it.
RunOutcome RunWatched(const RunRequest& request, const StopRequested& stopRequested = {},
                      const ProgressShown& progressShown = {});

// Runs programs the way the encoder is run: the job's service, which tests
// replace with one that runs nothing.
class Runner {
public:
    virtual ~Runner() = default;
    virtual RunOutcome Run(const RunRequest& request, const StopRequested& stopRequested,
                           const ProgressShown& progressShown) = 0;
};

// The real runner: RunWatched.
class WatchedRunner : public Runner {
public:
    RunOutcome Run(const RunRequest& request, const StopRequested& stopRequested,
                   const ProgressShown& progressShown) override
    {
        return RunWatched(request, stopRequested, progressShown);
    }
};

// The last `bytes` of a file, or less; empty when it cannot be read.
QByteArray TailOf(const QString& path, qint64 bytes = 4096);

} // namespace encoder
