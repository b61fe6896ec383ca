#pragma once

#include <QString>
#include <QStringList>

// The image-folder scanner: lists the accepted images of a folder, finds the
// part of their names the frames share, and leaves the frames' full paths in
// frame order in m_lstFramePaths. It never logs and always reports success;
// an unusable folder shows as an empty m_lstFramePaths.
class p3dGetCAEData {
public:
    p3dGetCAEData();
    virtual ~p3dGetCAEData();

    bool GetFilesFromDirectory();
    bool GetCommonFileName();
    bool GetCAEData();
    bool GetCommonFileNameFromRear();
    void DeleteImageFiles();

    QString m_sImageFolder;
    QString m_sCommonName;
    QStringList m_lstFramePaths;
    QStringList m_lstImageFiles;
};
