#include "movie/StagedCopies.h"

#include <utility>

void RemovalReport::Add(const QString& path, const fsutil::Removal& removal)
{
    if (removal.result == fsutil::Removal::Result::Removed)
        ++removed;
    else if (removal.result == fsutil::Removal::Result::Failed)
        failures.append({path, removal.reason});
}

StagedCopies::StagedCopies(StagedCopies&& other) noexcept : m_copies(std::exchange(other.m_copies, QStringList())) {}

StagedCopies& StagedCopies::operator=(StagedCopies&& other) noexcept
{
    if (this != &other) {
        RemoveAll();
        m_copies = std::exchange(other.m_copies, QStringList());
    }
    return *this;
}

RemovalReport StagedCopies::RemoveAll()
{
    RemovalReport report;
    for (const QString& copy : std::as_const(m_copies))
        report.Add(copy, fsutil::RemoveFile(copy));
    m_copies.clear();
    return report;
}
