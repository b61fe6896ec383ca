#include "scan/FrameSequence.h"

#include "util/ImageFormats.h"
#include "util/NameEncoding.h"

#include <QFile>
#include <QStringView>
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace frameseq {
namespace {

// Text after the last "."; empty when the name holds no dot.
QString ExtensionOf(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

bool HasPrefix(QStringView text, QStringView prefix)
{
    return prefix.size() <= text.size() && std::equal(prefix.begin(), prefix.end(), text.begin());
}

bool HasSuffix(QStringView text, QStringView suffix)
{
    return suffix.size() <= text.size() && std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size());
}

// Names that share one character at the group's end (first character of the
// name, or last character of the stem), and how many characters all of them
// share from that end.
struct Group {
    int count = 0;
    int first = -1; // index of the first member, the reference for `shared`
    int shared = 0;
};

int SharedPrefixLength(QStringView a, QStringView b, int limit)
{
    const int n = std::min({limit, int(a.size()), int(b.size())});
    int i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

int SharedSuffixLength(QStringView a, QStringView b, int limit)
{
    const int n = std::min({limit, int(a.size()), int(b.size())});
    int i = 0;
    while (i < n && a[a.size() - 1 - i] == b[b.size() - 1 - i])
        ++i;
    return i;
}

// The search for the shared part, from either end. Every candidate of a text
// is one of its leading (trailing) parts, and the count of a candidate never
// grows with its length: the highest count is always that of a one-character
// candidate, i.e. the size of a group of texts sharing that end character.
// Ties go to the last examined candidate, so the winner comes from the latest
// text in the largest group that has a candidate at all (stem of at least two
// characters), and is its longest part still shared by the whole group.
// Linear in the total length of the texts.
struct Winner {
    int text = -1; // index of the winning text; -1 when no candidate exists
    int length = 0;
    int count = 0;
};

template <typename SharedLength, typename EndChar>
Winner FindSharedPart(const std::vector<QStringView>& texts, const std::vector<int>& stemLengths,
                      SharedLength sharedLength, EndChar endChar)
{
    std::unordered_map<char16_t, Group> groups;
    groups.reserve(64);
    for (int i = 0; i < int(texts.size()); ++i) {
        if (texts[i].isEmpty())
            continue;
        Group& g = groups[endChar(texts[i])];
        if (g.count == 0) {
            g.first = i;
            g.shared = int(texts[i].size());
        } else {
            g.shared = sharedLength(texts[g.first], texts[i], g.shared);
        }
        ++g.count;
    }

    Winner w;
    const Group* winnerGroup = nullptr;
    for (int i = 0; i < int(texts.size()); ++i) {
        if (stemLengths[i] < 2)
            continue; // no candidate: a candidate is shorter than the stem
        const Group& g = groups.at(endChar(texts[i]));
        if (g.count >= w.count) {
            w.text = i;
            w.count = g.count;
            winnerGroup = &g;
        }
    }
    if (winnerGroup)
        w.length = std::min(stemLengths[w.text] - 1, winnerGroup->shared);
    return w;
}

// Fenwick tree over positions 0..n-1 holding 0/1 marks.
class MarkTree {
public:
    explicit MarkTree(int n) : m_tree(size_t(n) + 1, 0) {}

    void Add(int pos, int delta)
    {
        for (int i = pos + 1; i < int(m_tree.size()); i += i & -i)
            m_tree[size_t(i)] += delta;
    }

    // Number of marks at positions below `pos`.
    int CountBelow(int pos) const
    {
        int sum = 0;
        for (int i = pos; i > 0; i -= i & -i)
            sum += m_tree[size_t(i)];
        return sum;
    }

    // Position of the mark with 0-based rank `k`; requires k < total marks.
    int FindRank(int k) const
    {
        int pos = 0;
        int step = 1;
        while (step * 2 < int(m_tree.size()))
            step *= 2;
        for (; step > 0; step /= 2) {
            const int next = pos + step;
            if (next < int(m_tree.size()) && m_tree[size_t(next)] <= k) {
                pos = next;
                k -= m_tree[size_t(next)];
            }
        }
        return pos; // the tree is 1-based: this is the 0-based position
    }

private:
    std::vector<int> m_tree;
};

// Orders the members of one group of equal keys as the exchange sort leaves
// them. `members` holds their original positions, ascending, and is
// rewritten in final order. `smaller` marks the positions of all smaller keys.
//
// Why this works: restricted to the keys <= v, every pass of the exchange sort
// acts on them exactly as a pass over that subsequence alone would (larger
// keys only fill positions). There, a key v moves only when it starts the
// pass, and then jumps to the slot of the first smaller key behind it, over
// the v's in between. So the v's behave as a queue: walking the original
// order, each v is appended, and each smaller key met after the first v moves
// the queue's front to its back. The result is the queue at the end.
void ArrangeTies(std::vector<int>& members, const MarkTree& smaller, int total)
{
    const int m = int(members.size());
    // The queue is kept as a cyclic sequence read from index `front`;
    // appending means inserting just before the front. Record each insertion
    // index, then place all members at once.
    std::vector<int> insertAt(size_t(m), 0);
    int front = 0;
    for (int k = 0; k < m; ++k) {
        if (k > 0) {
            insertAt[size_t(k)] = front;
            ++front;
        }
        const int next = k + 1 < m ? members[size_t(k) + 1] : total;
        const int rotations = smaller.CountBelow(next) - smaller.CountBelow(members[size_t(k)]);
        front = int((int64_t(front) + rotations) % (k + 1));
    }

    // Insertions into a growing sequence, resolved backwards: the k-th member
    // takes the free slot of rank insertAt[k] among those later ones leave.
    MarkTree freeSlots(m);
    for (int i = 0; i < m; ++i)
        freeSlots.Add(i, 1);
    std::vector<int> cyclic(size_t(m), 0);
    for (int k = m - 1; k >= 0; --k) {
        const int slot = freeSlots.FindRank(insertAt[size_t(k)]);
        cyclic[size_t(slot)] = members[size_t(k)];
        freeSlots.Add(slot, -1);
    }
    for (int k = 0; k < m; ++k)
        members[size_t(k)] = cyclic[size_t((front + k) % m)];
}

bool IsAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Natural comparison of two case-folded names: a run of digits in both
// compares by value (leading zeros stripped, then length, then digits, so
// runs of any length compare without overflow); any other position compares
// its characters. 0 when the names differ at most in zeros leading a run.
int CompareFoldedNaturally(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (!IsAsciiDigit(a[i]) || !IsAsciiDigit(b[j])) {
            if (a[i] != b[j])
                return a[i] < b[j] ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        while (i + 1 < a.size() && a[i] == QLatin1Char('0') && IsAsciiDigit(a[i + 1]))
            ++i;
        while (j + 1 < b.size() && b[j] == QLatin1Char('0') && IsAsciiDigit(b[j + 1]))
            ++j;
        qsizetype endA = i;
        while (endA < a.size() && IsAsciiDigit(a[endA]))
            ++endA;
        qsizetype endB = j;
        while (endB < b.size() && IsAsciiDigit(b[endB]))
            ++endB;
        if (endA - i != endB - j)
            return endA - i < endB - j ? -1 : 1;
        for (; i < endA; ++i, ++j) {
            if (a[i] != b[j])
                return a[i] < b[j] ? -1 : 1;
        }
    }
    return (i < a.size() ? 1 : 0) - (j < b.size() ? 1 : 0);
}

// Natural order with its two tie-breaks; `folded` is the name in lower case,
// as the listing compares it.
int CompareNames(const QString& a, const QString& foldedA, const QString& b, const QString& foldedB)
{
    if (const int natural = CompareFoldedNaturally(foldedA, foldedB))
        return natural;
    if (const int listing = foldedA.compare(foldedB))
        return listing;
    return a.compare(b);
}

// A selected name with its numbers; its variable part is `length`
// characters of the name from `start`.
struct NumberedName {
    int first = 0;
    int second = 0;
    int name = 0;
    int start = 0;
    int length = 0;
};

// Concatenates the pieces with a single allocation.
QString Joined(std::initializer_list<QStringView> pieces)
{
    qsizetype size = 0;
    for (QStringView piece : pieces)
        size += piece.size();
    QString text;
    text.reserve(int(size));
    for (QStringView piece : pieces)
        text.append(piece.data(), int(piece.size()));
    return text;
}

} // namespace

bool IsAcceptedImageName(const QString& name)
{
    return name.contains(QLatin1Char('.')) && imageformats::FormatNameOf(imageformats::ExtensionOf(name));
}

bool IsUnreadableImageName(const QByteArray& rawName)
{
    // ASCII comes back whole in every file-name encoding: most names are not decoded.
    if (std::all_of(rawName.begin(), rawName.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return false;
    const QString name = QFile::decodeName(rawName);
    return !nameencoding::NamesTheSameFile(rawName, name) && !name.startsWith(QLatin1Char('.'))
        && IsAcceptedImageName(name);
}

int StemLength(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::max(0, int(name.size()) - 1);
    const QStringView ext = QStringView(name).mid(dot + 1);
    int extBytes = int(ext.size());
    if (std::any_of(ext.begin(), ext.end(), [](QChar c) { return c.unicode() >= 0x80; }))
        extBytes = int(ext.toUtf8().size());
    return std::max(0, int(name.size()) - extBytes - 1);
}

QString Stem(const QString& name)
{
    return name.left(StemLength(name));
}

bool IsDigitsOnlyStem(const QString& name)
{
    if (name.isEmpty() || !IsAsciiDigit(name.front()))
        return false; // most names end here, before their stem is measured
    const QStringView stem = QStringView(name).left(StemLength(name));
    return !stem.isEmpty() && std::all_of(stem.begin(), stem.end(), IsAsciiDigit);
}

bool NaturalLess(const QString& a, const QString& b)
{
    return CompareNames(a, a.toLower(), b, b.toLower()) < 0;
}

std::optional<QString> CommonLeadingPart(const QStringList& names)
{
    std::vector<QStringView> texts;
    std::vector<int> stemLengths;
    texts.reserve(size_t(names.size()));
    stemLengths.reserve(size_t(names.size()));
    for (const QString& name : names) {
        texts.emplace_back(name);
        stemLengths.push_back(StemLength(name));
    }
    const Winner w = FindSharedPart(texts, stemLengths, SharedPrefixLength,
                                    [](QStringView t) { return t.front().unicode(); });
    if (w.count <= 1)
        return std::nullopt;
    return names[w.text].left(w.length);
}

QString CommonTrailingPart(const QStringList& names)
{
    std::vector<QStringView> stems;
    std::vector<int> stemLengths;
    stems.reserve(size_t(names.size()));
    stemLengths.reserve(size_t(names.size()));
    for (const QString& name : names) {
        const int len = StemLength(name);
        stems.push_back(QStringView(name).left(len));
        stemLengths.push_back(len);
    }
    const Winner w = FindSharedPart(stems, stemLengths, SharedSuffixLength,
                                    [](QStringView t) { return t.back().unicode(); });
    if (w.text < 0)
        return QString();
    return stems[size_t(w.text)].right(w.length).toString();
}

std::vector<int> ExchangeSortOrder(const std::vector<int>& keys)
{
    const int n = int(keys.size());
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });

    MarkTree smaller(n);
    std::vector<int> members;
    for (int start = 0; start < n;) {
        int end = start + 1;
        while (end < n && keys[size_t(order[size_t(end)])] == keys[size_t(order[size_t(start)])])
            ++end;
        if (end - start > 1) {
            members.assign(order.begin() + start, order.begin() + end);
            ArrangeTies(members, smaller, n);
            std::copy(members.begin(), members.end(), order.begin() + start);
        }
        for (int k = start; k < end; ++k)
            smaller.Add(order[size_t(k)], 1);
        start = end;
    }
    return order;
}

Selection SelectFrames(const QString& folder, const QStringList& names, const QString& commonName)
{
    Selection result;
    result.commonName = commonName;

    std::vector<NumberedName> numbered;
    // Names of digits alone share no part with each other that is not part
    // of their numbers ("1" of 1, 10, 11, 12): when they make up at least
    // half of the listing, they are the frames, read whole.
    const auto digitNames = std::count_if(names.begin(), names.end(), IsDigitsOnlyStem);
    const bool digitsAlone = digitNames > 0 && 2 * digitNames >= names.size();
    if (digitsAlone)
        result.commonName.clear();
    for (int i = 0; i < names.size(); ++i) {
        if (digitsAlone ? IsDigitsOnlyStem(names[i]) : HasPrefix(names[i], commonName))
            numbered.push_back(NumberedName{0, 0, i, 0, 0});
    }
    // Fewer than half (rounded down) of the names start with the leading
    // part: the frames are told apart by a shared trailing part instead.
    const bool leading = digitsAlone || int(numbered.size()) >= names.size() / 2;
    if (!leading) {
        result.commonName = CommonTrailingPart(names);
        numbered.clear();
        for (int i = 0; i < names.size(); ++i) {
            if (HasSuffix(QStringView(names[i]).left(StemLength(names[i])), result.commonName))
                numbered.push_back(NumberedName{0, 0, i, 0, 0});
        }
    }
    if (numbered.empty())
        return result;

    const int common = int(result.commonName.size());
    bool twoLevel = false;
    for (NumberedName& entry : numbered) {
        const QString& name = names[entry.name];
        const int stemLength = StemLength(name);
        // A leading part may be longer than a selected name's stem; its
        // variable part is then empty.
        entry.start = leading ? std::min(common, stemLength) : 0;
        entry.length = leading ? stemLength - entry.start : stemLength - common;
        const int underscore = name.midRef(entry.start, entry.length).indexOf(QLatin1Char('_'));
        if (underscore < 0) {
            entry.first = name.midRef(entry.start, entry.length).toInt();
            continue;
        }
        twoLevel = true;
        entry.first = name.midRef(entry.start, underscore).toInt();
        const QStringRef rest = name.midRef(entry.start + underscore + 1, entry.length - underscore - 1);
        entry.second = rest.contains(QLatin1Char('_')) ? rest.toString().remove(QLatin1Char('_')).toInt()
                                                       : rest.toInt();
    }

    const QString separator = QStringLiteral("/");
    if (!twoLevel) {
        // By number; names reading the same number (every name whose number
        // is not a plain number reads 0) all stay, in natural order.
        std::vector<int> order(numbered.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return numbered[size_t(a)].first < numbered[size_t(b)].first; });
        std::vector<std::pair<QString, int>> ties; // folded name, entry of `numbered`
        for (size_t start = 0; start < order.size();) {
            size_t end = start + 1;
            while (end < order.size() && numbered[size_t(order[end])].first == numbered[size_t(order[start])].first)
                ++end;
            if (end - start > 1) {
                ties.clear();
                for (size_t k = start; k < end; ++k) {
                    const int name = numbered[size_t(order[k])].name;
                    ties.emplace_back(names[name].toLower(), order[k]);
                }
                std::sort(ties.begin(), ties.end(), [&](const auto& a, const auto& b) {
                    return CompareNames(names[numbered[size_t(a.second)].name], a.first,
                                        names[numbered[size_t(b.second)].name], b.first) < 0;
                });
                for (size_t k = start; k < end; ++k)
                    order[k] = ties[k - start].second;
            }
            start = end;
        }
        result.framePaths.reserve(int(order.size()));
        for (int k : order)
            result.framePaths.append(Joined({folder, separator, names[numbered[size_t(k)].name]}));
        return result;
    }

    // Two levels: sort by first number, then each run of equal first numbers
    // by second number, each with the exchange sort's own tie order. A name
    // without an underscore takes part with second number 0.
    std::vector<int> firstKeys(numbered.size());
    for (size_t k = 0; k < numbered.size(); ++k)
        firstKeys[k] = numbered[k].first;
    std::vector<int> order = ExchangeSortOrder(firstKeys);

    std::vector<int> secondKeys;
    std::vector<int> run;
    for (size_t start = 0; start < order.size();) {
        size_t end = start + 1;
        while (end < order.size() && firstKeys[size_t(order[end])] == firstKeys[size_t(order[start])])
            ++end;
        if (end - start > 1) {
            secondKeys.clear();
            for (size_t k = start; k < end; ++k)
                secondKeys.push_back(numbered[size_t(order[k])].second);
            const std::vector<int> within = ExchangeSortOrder(secondKeys);
            run.assign(order.begin() + long(start), order.begin() + long(end));
            for (size_t k = 0; k < within.size(); ++k)
                order[start + k] = run[size_t(within[k])];
        }
        start = end;
    }

    // The paths are rebuilt from the variable parts with the extension of
    // the first listed name, whatever the frames' own extensions are.
    const QString dotExtension = QLatin1Char('.') + ExtensionOf(names.first());
    result.framePaths.reserve(int(order.size()));
    for (int k : order) {
        const NumberedName& entry = numbered[size_t(k)];
        const QStringView variable = QStringView(names[entry.name]).mid(entry.start, entry.length);
        result.framePaths.append(leading
            ? Joined({folder, separator, result.commonName, variable, dotExtension})
            : Joined({folder, separator, variable, result.commonName, dotExtension}));
    }
    return result;
}

} // namespace frameseq
