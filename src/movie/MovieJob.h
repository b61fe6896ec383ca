#pragma once

#include "movie/JobResult.h"
#include "movie/JobServices.h"
#include "movie/JobSpec.h"
#include "scan/p3dGetCAEData.h"

#include <QString>

#include <optional>

// One movie job as a function of its description and its services: the
// frames found, checked and staged, the encoder's runs of the output type,
// the movie proven and moved into place, the job's own files removed.
namespace moviejob {

// What a job came to.
struct JobOutcome {
    bool made = false;              // the movie is in place
    std::optional<Failure> failure; // the first thing that went wrong
    QString diagnosis;              // what the failed movie's frames, or a stop, showed of the cause
    QString summary;                // a movie made, in one line: "<output>: 120 frames, 800x600, 4.8 s, 1.2 MB"
    // What the job found and kept, for its caller.
    p3dGetCAEData scan;        // the image folder as listed and ordered
    int width = 0, height = 0; // the output size the job keeps (made even for an MP4)
    QString lastImageFile;     // the frame the pattern's digit width was read from
};

// The one choice of what the user is told of a failed job: the diagnosis,
// which names the cause more closely, else the first failure. Empty for a
// job that made its movie.
QString MessageForUser(const JobOutcome& outcome);

JobOutcome RunJob(const JobSpec& spec, JobServices& services);

// Steps the movie job's own interface offers alone too.
p3dGetCAEData GetTheImages(const QString& imageFolder, JobServices& services);
// The encoder's path: beside the tool, else under PELLIX_DIR; the log names every place tried.
Result<QString> GetExternalAppPath(const QString& appName, const encoder::Settings& surroundings,
                                   JobServices& services);

} // namespace moviejob
