#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Straightforward reference versions of the sequence discovery: the nested
// loops, the exchange sort and the look-up from the start, step by step, with
// no shortcuts. Slow on purpose; the fast versions must agree with them.
namespace literal {

int StemLength(const QString& name);
std::optional<QString> CommonLeadingPart(const QStringList& names);
QString CommonTrailingPart(const QStringList& names);

// Natural order, step by step: both names in lower case cut into pieces (a
// whole run of digits, or one other character) compared piece by piece, then
// the lowered names, then the names as they are.
bool NaturalBefore(const QString& a, const QString& b);

// The exchange sort on (key, tag) pairs; returns the tags in final order.
std::vector<int> ExchangeSortTags(const std::vector<int>& keys);

struct Selection {
    QString commonName;
    QStringList framePaths;
};
Selection SelectFrames(const QString& folder, const QStringList& names, const QString& commonName);

} // namespace literal
