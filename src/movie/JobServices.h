#pragma once

#include "movie/EncoderRun.h"
#include "movie/Progress.h"
#include "movie/StagedCopies.h"
#include "scan/p3dGetCAEData.h"
#include "util/FileState.h"
#include "util/OutputPlace.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

// The effects a movie job has on the world, as small interfaces: the job is
// a function of its description and of these, and tests hand it fakes.
namespace moviejob {

// The run log, one message a line.
class JobLog {
public:
    virtual ~JobLog() = default;
    virtual void Line(const std::string& message) = 0;
};

// Whether a stop was asked for: the signal that asked, or 0.
class StopFlag {
public:
    virtual ~StopFlag() = default;
    virtual int Received() = 0;
};

// What the job does to files and folders beyond reading frames: listing the
// image folder, staging, the movie's private folder, removals and the sweep.
class DiskInterface {
public:
    using Stop = std::function<bool()>;
    using OnStaged = std::function<void(const QString& target, int number, int total)>;

    virtual ~DiskInterface() = default;
    // The image folder listed and its frames selected and ordered.
    virtual p3dGetCAEData Scan(const QString& folder) = 0;
    // An entry at the path, links followed.
    virtual bool Exists(const QString& path) = 0;
    // Anything at the path, even a link that leads nowhere.
    virtual bool Taken(const QString& path) = 0;
    // A regular file at the path (links followed): where the encoder is looked for.
    virtual bool IsFile(const QString& path) = 0;
    // A regular file the runner may execute.
    virtual bool IsExecutable(const QString& path) = 0;
    virtual qint64 SizeOf(const QString& path) = 0;
    virtual staging::Staging Stage(const QStringList& sources, const QString& folder, const QString& extension,
                                   const Stop& stop, const OnStaged& onStaged) = 0;
    virtual outputplace::PrivateFolder MakePrivateFolder(const QString& output) = 0;
    // Empty when the name is free for the encoder to write, else why not.
    virtual QString ClearForWriting(const QString& path) = 0;
    virtual fsutil::Removal Remove(const QString& path) = 0;
    // The sweep of the working folder (CleanTrails).
    virtual void Sweep(const QString& folder) = 0;
};

// Everything a job needs besides its description.
struct JobServices {
    JobLog& log;
    StopFlag& stop;
    encoder::Runner& runner;
    DiskInterface& disk;
    progress::Line& progress; // draws only on a terminal
};

// The real effects: the run log of plUtils, the files on disk.
class RunLog : public JobLog {
public:
    void Line(const std::string& message) override;
};

class RealDisk : public DiskInterface {
public:
    p3dGetCAEData Scan(const QString& folder) override;
    bool Exists(const QString& path) override;
    bool Taken(const QString& path) override;
    bool IsFile(const QString& path) override;
    bool IsExecutable(const QString& path) override;
    qint64 SizeOf(const QString& path) override;
    staging::Staging Stage(const QStringList& sources, const QString& folder, const QString& extension,
                           const Stop& stop, const OnStaged& onStaged) override;
    outputplace::PrivateFolder MakePrivateFolder(const QString& output) override;
    QString ClearForWriting(const QString& path) override;
    fsutil::Removal Remove(const QString& path) override;
    void Sweep(const QString& folder) override;
};

// A stop flag that asks a function (the driver's signal handling); never stops without one.
class StopAsked : public StopFlag {
public:
    explicit StopAsked(std::function<int()> asked)
        : m_asked(std::move(asked))
    {
    }
    int Received() override { return m_asked ? m_asked() : 0; }

private:
    std::function<int()> m_asked;
};

} // namespace moviejob
