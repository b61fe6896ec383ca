#pragma once

#include <QString>
#include <QStringList>
#include <algorithm>

namespace scantest {

// Names made from a printf pattern holding one %d, for first..last.
inline QStringList Range(const char* pattern, int first, int last)
{
    QStringList names;
    for (int i = first; i <= last; ++i)
        names.append(QString::asprintf(pattern, i));
    return names;
}

// The listing order of a folder: by name, ignoring case.
inline QStringList InListingOrder(QStringList names)
{
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return names;
}

inline QStringList Prefixed(const QString& prefix, const QStringList& names)
{
    QStringList out;
    for (const QString& name : names)
        out.append(prefix + name);
    return out;
}

} // namespace scantest
