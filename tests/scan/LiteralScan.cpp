/*
 * Finds the numbered sequence in a list of image names and puts it in order, using plain nested
 * loops whose results can be followed by hand. CommonLeadingPart proposes a shared part, which the
 * caller passes to SelectFrames; that keeps the matching names, turning to CommonTrailingPart if
 * too few match, reads one or two numbers from each and sorts. ExchangeSortTags exposes the same
 * sort by itself, so that another implementation can be compared with it. The functions share no
 * state, only their arguments and results.
 */
#include "LiteralScan.h"

#include <utility>

namespace literal {

// For frame_1.png this is 11 - 3 - 1 = 7, the length of frame_1. An empty name would give -1 and
// is raised to 0.
int StemLength(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1);
    const int length = name.size() - ext.toUtf8().size() - 1;
    return length < 0 ? 0 : length;
}

static QString StemOf(const QString& name) { return name.left(StemLength(name)); }

static bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A number begins at position `at` of the stem: a digit there, or a + or -
// with a digit behind it.
static bool NumberBeginsAt(const QString& stem, int at)
{
    // Callers may pass a position at or past the end, since a shared part can be longer than a
    // stem.
    if (at >= stem.size())
        return false;
    if (IsDigit(stem[at]))
        return true;
    const bool sign = stem[at] == QLatin1Char('+') || stem[at] == QLatin1Char('-');
    return sign && at + 1 < stem.size() && IsDigit(stem[at + 1]);
}

// A number ends right before the last `length` characters of the stem.
static bool NumberEndsBefore(const QString& stem, int length)
{
    // For 12_view and length 5 this looks at 7 - 1 - 5 = 1, the 2. A negative position means that
    // nothing stands before the part.
    const int at = stem.size() - 1 - length;
    return at >= 0 && IsDigit(stem[at]);
}

// The nested loops of every search for a shared part: for each name i and
// each length n below its stem's length, the candidate part(i, n) (null: no
// candidate there) counts the names j for which shares(j, n, candidate);
// the candidate of the highest count wins, the last examined among equals.
template <typename Part, typename Shares>
static std::pair<QString, int> MostShared(const QStringList& stems, Part part, Shares shares)
{
    QString best;
    int bestCount = 0;
    for (int i = 0; i < stems.size(); ++i) {
        // Stopping short of the full stem length leaves at least one character for the variable
        // part; a stem of one character offers no candidate.
        for (int n = 1; n < stems[i].size(); ++n) {
            const QString candidate = part(i, n);
            if (candidate.isNull())
                continue;
            int count = 0;
            for (int j = 0; j < stems.size(); ++j) {
                if (shares(j, n, candidate))
                    ++count;
            }
            // With >= a later candidate replaces an equal one, so the longer of two equally shared
            // parts of a name wins: for frame_001 to frame_010, frame_0 beats frame_ at 10 names
            // each. The order of both loops is therefore part of the result.
            if (count >= bestCount) {
                best = candidate;
                bestCount = count;
            }
        }
    }
    return {best, bestCount};
}

static QStringList StemsOf(const QStringList& names)
{
    QStringList stems;
    for (const QString& name : names)
        stems.append(StemOf(name));
    return stems;
}

std::optional<QString> CommonLeadingPart(const QStringList& names)
{
    const QStringList stems = StemsOf(names);
    // First the parts after which names carry a number, counting only the
    // names that carry one there.
    const auto numbered = MostShared(
        stems, [&](int i, int n) { return NumberBeginsAt(stems[i], n) ? stems[i].left(n) : QString(); },
        [&](int j, int n, const QString& part) { return stems[j].left(n) == part && NumberBeginsAt(stems[j], n); });
    // A part found in one name alone is not shared. Without this first search flower.png beside
    // frame_1.png to frame_12.png would make f the winner, with 13 names against 12.
    if (numbered.second > 1)
        return numbered.first;

    // Otherwise the part the most names share, which may run past a shorter
    // name's stem.
    const auto shared = MostShared(
        stems, [&](int i, int n) { return names[i].left(n); },
        [&](int j, int n, const QString& part) { return names[j].leftRef(n) == part; });
    if (shared.second > 1)
        return shared.first;
    // No value means that no two names begin alike, which a caller can tell apart from an empty
    // part.
    return std::nullopt;
}

QString CommonTrailingPart(const QStringList& names)
{
    const QStringList stems = StemsOf(names);
    const auto numbered = MostShared(
        stems, [&](int i, int n) { return NumberEndsBefore(stems[i], n) ? stems[i].right(n) : QString(); },
        [&](int j, int n, const QString& part) {
            // The stem must be longer than the part, as a digit has to stand before it.
            return stems[j].size() > n && stems[j].right(n) == part && NumberEndsBefore(stems[j], n);
        });
    if (numbered.second > 1)
        return numbered.first;
    // No minimum count applies here: if no ending is shared, the last one examined is returned,
    // and an empty string if there was no candidate.
    return MostShared(
               stems, [&](int i, int n) { return stems[i].right(n); },
               [&](int j, int n, const QString& part) { return stems[j].size() >= n && stems[j].rightRef(n) == part; })
        .first;
}

static bool DigitsAlone(const QString& stem)
{
    if (stem.isEmpty())
        return false;
    for (QChar c : stem) {
        if (!IsDigit(c))
            return false;
    }
    return true;
}

static QStringList Pieces(const QString& text)
{
    QStringList pieces;
    for (int i = 0; i < text.size(); ++i) {
        // A run of digits grows into one piece while any other character stands alone: a12b gives
        // a, 12, b. Pieces are never empty, which NaturalBefore relies on when it reads their
        // first character.
        if (i > 0 && IsDigit(text[i]) && IsDigit(text[i - 1]))
            pieces.last().append(text[i]);
        else
            pieces.append(QString(text[i]));
    }
    return pieces;
}

static QString WithoutLeadingZeros(const QString& digits)
{
    int zeros = 0;
    // The last digit stays, so 000 becomes 0 and not an empty string.
    while (zeros < digits.size() - 1 && digits[zeros] == QLatin1Char('0'))
        ++zeros;
    return digits.mid(zeros);
}

// A strict order on whole names, ignoring case at first. Digit runs compare by length without
// leading zeros and then as text, so numbers of any length work without overflow: 9 precedes 10.
// Names still equal are settled by the number of pieces, the lower-case text and finally the exact
// text, which puts frame_01 before frame_1; only identical names remain tied.
bool NaturalBefore(const QString& a, const QString& b)
{
    const QString lowerA = a.toLower();
    const QString lowerB = b.toLower();
    const QStringList piecesA = Pieces(lowerA);
    const QStringList piecesB = Pieces(lowerB);
    for (int k = 0; k < piecesA.size() && k < piecesB.size(); ++k) {
        const QString& x = piecesA[k];
        const QString& y = piecesB[k];
        if (IsDigit(x[0]) && IsDigit(y[0])) {
            const QString valueX = WithoutLeadingZeros(x);
            const QString valueY = WithoutLeadingZeros(y);
            if (valueX.size() != valueY.size())
                return valueX.size() < valueY.size();
            if (valueX != valueY)
                return valueX < valueY;
        } else if (x != y) {
            return x < y;
        }
    }
    if (piecesA.size() != piecesB.size())
        return piecesA.size() < piecesB.size();
    if (lowerA != lowerB)
        return lowerA < lowerB;
    return a < b;
}

// for each i, for each j after i: swap when the value at j is smaller.
template <typename Swap> static void ExchangeSort(std::vector<int>& keys, int from, int to, Swap swapPayload)
{
    for (int i = from; i < to - 1; ++i) {
        for (int j = i + 1; j < to; ++j) {
            // The strict comparison leaves equal neighbours alone, but a swap across a distance
            // can still reorder them: keys 2, 2, 1 swap first with last, and the tags end as 2, 1,
            // 0.
            if (keys[size_t(j)] < keys[size_t(i)]) {
                std::swap(keys[size_t(i)], keys[size_t(j)]);
                swapPayload(i, j);
            }
        }
    }
}

std::vector<int> ExchangeSortTags(const std::vector<int>& keys)
{
    std::vector<int> sorted = keys;
    std::vector<int> tags(keys.size());
    for (size_t i = 0; i < tags.size(); ++i)
        tags[i] = int(i);
    ExchangeSort(sorted, 0, int(sorted.size()), [&](int i, int j) { std::swap(tags[size_t(i)], tags[size_t(j)]); });
    return tags;
}

Selection SelectFrames(const QString& folder, const QStringList& names, const QString& commonName)
{
    Selection result;
    result.commonName = commonName;
    int L = commonName.size();

    QStringList selected;
    int digitNames = 0;
    for (const QString& name : names) {
        if (DigitsAlone(StemOf(name)))
            ++digitNames;
    }
    bool leading = true;
    // Stems of digits alone take over from half of the names on, with an empty shared part. The
    // test for more than zero keeps an empty list out, for which 0 >= 0 would hold.
    if (digitNames > 0 && 2 * digitNames >= names.size()) {
        result.commonName.clear();
        L = 0;
        for (const QString& name : names) {
            if (DigitsAlone(StemOf(name)))
                selected.append(name);
        }
    } else {
        for (const QString& name : names) {
            if (name.left(L) == commonName)
                selected.append(name);
        }
    }
    // Integer division: of 5 names, 2 are enough to keep the leading part. The digits branch has
    // always selected enough to pass.
    if (selected.size() < names.size() / 2) {
        leading = false;
        selected.clear();
        result.commonName = CommonTrailingPart(names);
        L = result.commonName.size();
        for (const QString& name : names) {
            const QString stem = StemOf(name);
            if (stem.size() >= L && stem.right(L) == result.commonName)
                selected.append(name);
        }
    }

    // Names without a number next to the shared part drop out, unless no
    // selected name has one there.
    QStringList withNumber;
    for (const QString& name : selected) {
        const QString stem = StemOf(name);
        if (leading ? NumberBeginsAt(stem, L) : NumberEndsBefore(stem, L))
            withNumber.append(name);
    }
    if (!withNumber.isEmpty())
        selected = withNumber;

    auto variablePart = [&](const QString& name) {
        const QString stem = StemOf(name);
        return leading ? stem.mid(L) : stem.left(stem.size() - L);
    };

    const int count = selected.size();
    std::vector<int> firstNumbers(size_t(count), 0);
    std::vector<int> secondNumbers(size_t(count), 0);
    QStringList staged;
    bool twoLevel = false;
    for (int i = 0; i < count; ++i) {
        const QString v = variablePart(selected[i]);
        // toInt gives 0 for text that is no integer or does not fit an int, so such names sort as
        // number 0 instead of failing.
        if (!v.contains(QLatin1Char('_')))
            firstNumbers[size_t(i)] = v.toInt();
        else {
            const int u = v.indexOf(QLatin1Char('_'));
            QString b = v.mid(u + 1);
            b.remove(QLatin1Char('_'));
            firstNumbers[size_t(i)] = v.left(u).toInt();
            secondNumbers[size_t(i)] = b.toInt();
            // A single underscore in any variable part switches the whole selection to two levels.
            twoLevel = true;
        }
    }

    if (!twoLevel) {
        // By number, equal numbers in natural order of the names.
        for (int i = 0; i < count - 1; ++i) {
            for (int j = i + 1; j < count; ++j) {
                const int a = firstNumbers[size_t(i)];
                const int b = firstNumbers[size_t(j)];
                // The names break ties, so the result does not depend on the order in which equal
                // numbers were listed.
                if (b < a || (b == a && NaturalBefore(selected[j], selected[i]))) {
                    std::swap(firstNumbers[size_t(i)], firstNumbers[size_t(j)]);
                    selected.swapItemsAt(i, j);
                }
            }
        }
        for (const QString& name : selected)
            result.framePaths.append(folder + "/" + name);
        return result;
    }

    // Two levels; a name without an underscore stages its whole variable
    // part with second number 0, so all three arrays stay parallel.
    for (int i = 0; i < count; ++i)
        staged.append(variablePart(selected[i]));
    // ExchangeSort swaps the first numbers itself; the second numbers and the staged parts must
    // follow, or they would belong to different names.
    auto swapBoth = [&](int i, int j) {
        std::swap(secondNumbers[size_t(i)], secondNumbers[size_t(j)]);
        staged.swapItemsAt(i, j);
    };
    ExchangeSort(firstNumbers, 0, count, swapBoth);

    std::vector<int> runLengths;
    for (int i = 0; i < count;) {
        int j = i;
        // At j = i the values are equal, so each run has at least one element and the outer loop
        // moves on.
        while (j < count && firstNumbers[size_t(j)] == firstNumbers[size_t(i)])
            ++j;
        runLengths.push_back(j - i);
        i = j;
    }
    int runStart = 0;
    for (int length : runLengths) {
        // Sorting inside one run of equal first numbers leaves the order of the first level
        // untouched. The first numbers need no swap, being equal within the run.
        ExchangeSort(secondNumbers, runStart, runStart + length, [&](int i, int j) { staged.swapItemsAt(i, j); });
        runStart += length;
    }

    // Some name had an underscore to get here, so the list is not empty. The first name of the
    // full list is used, selected or not: with aaa.jpg in front, shot_1_1.png comes out as
    // shot_1_1.jpg.
    const QString first = names.first();
    const int dot = first.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : first.mid(dot + 1);
    for (const QString& v : staged) {
        if (leading)
            result.framePaths.append(folder + "/" + result.commonName + v + "." + extension);
        else
            result.framePaths.append(folder + "/" + v + result.commonName + "." + extension);
    }
    return result;
}

} // namespace literal
