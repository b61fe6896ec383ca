#pragma once

#include <QByteArrayList>
#include <QString>
#include <QStringList>

// The image-folder scanner: lists the accepted images of a folder, finds the
// part of their names the frames share, and leaves the frames' full paths in
// frame order in m_lstFramePaths. It never logs and always reports success;
// an unusable folder shows as an empty m_lstFramePaths, images it cannot
// name exactly in m_lstUnreadableNames. Its lists are only appended to, as
// its documented interface says: a scan starts from a fresh scanner, which
// Scan gives. GetCommonFileNameFromRear and DeleteImageFiles belong to that
// interface only: the job does not call them.
class p3dGetCAEData {
public:
    p3dGetCAEData();
    virtual ~p3dGetCAEData();

    // A fresh scanner that has listed `folder` and selected its frames.
    static p3dGetCAEData Scan(const QString& folder);

    bool GetFilesFromDirectory();
    bool GetCommonFileName();
    bool GetCAEData();
    bool GetCommonFileNameFromRear();
    void DeleteImageFiles();
    // Fills m_lstUnreadableNames; part of GetFilesFromDirectory.
    void ListUnreadableNames();

    QString m_sImageFolder;
    QString m_sCommonName;
    QStringList m_lstFramePaths;
    QStringList m_lstImageFiles;
    // Raw names of the images whose bytes the listing's text cannot give back
    // (not valid in the file-name encoding), in byte order.
    QByteArrayList m_lstUnreadableNames;
};
