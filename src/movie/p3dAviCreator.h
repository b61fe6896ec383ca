#pragma once

#include "scan/p3dGetCAEData.h"
#include "util/FileState.h"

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
    void GetTheInputFormatFor_ffmpeg(QString& pattern);
    bool RenameTheImageFiles();
    QString GetExternalAppPath(QString appName);
    // outputFile, when given, is the file the run must leave behind non-empty;
    // a run that reports writing fewer than minimumFrames frames fails.
    bool RunExternalApp(QString app, QStringList args, QString outputFile = QString(), int minimumFrames = 0);

    p3dGetCAEData m_CAEData;
    QStringList m_TempImageFiles;
    QString m_sInputFolder;
    QString m_sOutputFile;
    float m_fScaleFactor;
    int m_nFrameRate;
    int m_nImageWidth;
    int m_nImageHeight;
    QString m_sLastImageFile;
    // Set by the driver before CreateAVI: the working folder (the first
    // argument), where staged frames, the palette and the capture files go,
    // and whether the frames were written by the product's viewer.
    QString m_sWorkingFolder;
    bool m_bPellixImages = false;

private:
    int FramesHandedOver() const;
    // The generic list's container is unknown: count the frames of its movie.
    bool CheckTheMovie(const QString& encoderPath, int handedOver, int minimumFrames);
    // Removes what a failed job left at the output path, and names the frame
    // the encoder could not read where one can be found.
    void ReportFailedMovie(const std::optional<fsutil::FileState>& outputBefore);

    // Set when a run failed because frames went missing.
    bool m_bFrameUnreadable = false;
    // The input pattern's digit width and extension, as GetTheInputFormatFor_ffmpeg derived them.
    int m_nPatternWidth = 0;
    QString m_sPatternExtension;

    // Which encoder run of the job is under way, for the progress line.
    int m_nRun = 0;
    int m_nRuns = 0;
};
