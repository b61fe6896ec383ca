#include "movie/p3dAviCreator.h"

#include "movie/MovieJob.h"
#include "util/plUtils.h"

namespace {

// The real services of a job run by the facade: the run log, the disk, the
// encoder's runner, the driver's stop request and the facade's status line.
struct RealServices {
    RealServices(const encoder::Settings& settings, progress::Line& line)
        : stop(settings.stopSignal)
        , services{log, stop, runner, disk, line}
    {
    }
    moviejob::RunLog log;
    moviejob::StopAsked stop;
    encoder::WatchedRunner runner;
    moviejob::RealDisk disk;
    moviejob::JobServices services;
};

} // namespace

p3dAviCreator::p3dAviCreator()
    : p3dAviCreator(JobSpec())
{
}

// The job's defaults are its description's, kept in one place.
p3dAviCreator::p3dAviCreator(const JobSpec& defaults)
    : m_fScaleFactor(defaults.scaleFactor)
    , m_nFrameRate(defaults.frameRate)
    , m_nImageWidth(defaults.imageWidth)
    , m_nImageHeight(defaults.imageHeight)
{
}

p3dAviCreator::~p3dAviCreator() = default;

bool p3dAviCreator::GetTheImages()
{
    RealServices real(m_Settings, m_ProgressLine);
    m_CAEData = moviejob::GetTheImages(m_sInputFolder, real.services);
    return true;
}

bool p3dAviCreator::CreateAVI()
{
    JobSpec spec;
    spec.workFolder = m_sWorkingFolder;
    spec.inputFolder = m_sInputFolder;
    spec.outputFile = m_sOutputFile;
    spec.frameRate = m_nFrameRate;
    spec.scaleFactor = m_fScaleFactor;
    spec.imageWidth = m_nImageWidth;
    spec.imageHeight = m_nImageHeight;
    spec.pellixImages = m_bPellixImages;
    spec.logFile = QString::fromStdString(plUtils::m_sLogFileName);
    spec.surroundings = m_Settings;

    RealServices real(m_Settings, m_ProgressLine);
    moviejob::JobOutcome outcome = moviejob::RunJob(spec, real.services);
    // What the job changes of its own: the scan, the size it keeps (even for an MP4), the pattern's last frame.
    m_CAEData = std::move(outcome.scan);
    m_nImageWidth = outcome.width;
    m_nImageHeight = outcome.height;
    if (!outcome.lastImageFile.isEmpty())
        m_sLastImageFile = outcome.lastImageFile;
    m_sFailureReason = moviejob::MessageForUser(outcome);
    m_sMadeSummary = outcome.summary;
    return outcome.made;
}

QString p3dAviCreator::GetExternalAppPath(QString appName)
{
    RealServices real(m_Settings, m_ProgressLine);
    const moviejob::Result<QString> path = moviejob::GetExternalAppPath(appName, m_Settings, real.services);
    return path ? *path : QString();
}
