#pragma once

#include "movie/EncoderSettings.h"
#include "movie/JobSpec.h"
#include "movie/Progress.h"
#include "scan/p3dGetCAEData.h"

#include <QString>
#include <QStringList>

// The movie job as its callers know it: the settings in its fields, CreateAVI
// to run it. The job itself is moviejob::RunJob (movie/MovieJob.h), a function
// of a job description and of its services; this class builds the one from
// its fields, hands it the real others, and keeps what the job found.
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
    // Why the last CreateAVI failed, in the words the user is told; empty after success.
    QString m_sFailureReason;
    // What the last CreateAVI made, in one line ("<output>: 120 frames, 800x600,
    // 4.8 s, 1.2 MB"); empty when it made nothing.
    QString m_sMadeSummary;
    // The status line the job draws on a terminal; the driver clears it
    // before it prints the outcome.
    progress::Line m_ProgressLine;

private:
    explicit p3dAviCreator(const JobSpec& defaults);
};
