#include "scan/p3dGetCAEData.h"

#include "scan/FrameSequence.h"
#include "util/FolderEntries.h"

#include <QDir>
#include <QFile>

#include <algorithm>

p3dGetCAEData::p3dGetCAEData() = default;

p3dGetCAEData::~p3dGetCAEData() = default;

p3dGetCAEData p3dGetCAEData::Scan(const QString& folder)
{
    p3dGetCAEData scanner;
    scanner.m_sImageFolder = folder;
    scanner.GetFilesFromDirectory();
    scanner.GetCAEData();
    return scanner;
}

bool p3dGetCAEData::GetFilesFromDirectory()
{
    // Regular, visible files whose names hold a dot, in case-insensitive name
    // order; links are left out even when they point at images.
    const QDir folder(m_sImageFolder, QStringLiteral("*.*"), QDir::Name | QDir::IgnoreCase,
                      QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    const QStringList entries = folder.entryList();
    for (const QString& name : entries) {
        if (frameseq::IsAcceptedImageName(name))
            m_lstImageFiles.append(name);
    }
    ListUnreadableNames();
    return GetCommonFileName();
}

void p3dGetCAEData::ListUnreadableNames()
{
    // The listing above holds such names as text with U+FFFD in them, which
    // names no file: they are found again among the folder's raw names.
    const QByteArray folder = QFile::encodeName(m_sImageFolder.isEmpty() ? QStringLiteral(".") : m_sImageFolder);
    fsutil::ForEachEntryName(m_sImageFolder, [&](const char* rawName) {
        const QByteArray name(rawName);
        if (frameseq::IsUnreadableImageName(name) && fsutil::IsPlainFileAt(folder + '/' + name))
            m_lstUnreadableNames.append(name);
    });
    std::sort(m_lstUnreadableNames.begin(), m_lstUnreadableNames.end());
}

bool p3dGetCAEData::GetCommonFileName()
{
    // Only a part that at least two names share replaces the current one.
    if (const std::optional<QString> common = frameseq::CommonLeadingPart(m_lstImageFiles))
        m_sCommonName = *common;
    return true;
}

bool p3dGetCAEData::GetCAEData()
{
    // Falls back to the shared trailing part (see GetCommonFileNameFromRear)
    // when too few names start with the leading one.
    const frameseq::Selection selection = frameseq::SelectFrames(m_sImageFolder, m_lstImageFiles, m_sCommonName);
    m_sCommonName = selection.commonName;
    m_lstFramePaths.append(selection.framePaths);
    return true;
}

bool p3dGetCAEData::GetCommonFileNameFromRear()
{
    // Stored even when no two names share it.
    m_sCommonName = frameseq::CommonTrailingPart(m_lstImageFiles);
    return true;
}

void p3dGetCAEData::DeleteImageFiles()
{
    for (const QString& path : qAsConst(m_lstFramePaths))
        QFile::remove(path);
}
