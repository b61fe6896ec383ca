#include "movie/StagedCopies.h"

#include <QFile>

void StagedCopies::RemoveAll()
{
    if (m_removed)
        return;
    for (const QString& copy : m_copies)
        QFile::remove(copy);
    m_removed = true;
}
