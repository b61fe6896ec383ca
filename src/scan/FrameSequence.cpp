#include "scan/FrameSequence.h"

#include "util/ImageFormats.h"
#include "util/NameEncoding.h"

#include <QFile>
#include <QStringView>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace frameseq {
namespace {

bool IsAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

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
Winner FindSharedPart(const std::vector<QStringView>& texts, const std::vector<QStringView>& stems,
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
        if (stems[size_t(i)].size() < 2)
            continue; // no candidate: a candidate is shorter than the stem
        const Group& g = groups.at(endChar(texts[i]));
        if (g.count >= w.count) {
            w.text = i;
            w.count = g.count;
            winnerGroup = &g;
        }
    }
    if (winnerGroup)
        w.length = std::min(int(stems[size_t(w.text)].size()) - 1, winnerGroup->shared);
    return w;
}

bool IsSign(QChar c) { return c == QLatin1Char('+') || c == QLatin1Char('-'); }

// A stem read from its front: its leading parts, and the number that begins
// right after one (a digit, or a sign and a digit, as the number reading
// takes them).
struct FrontEnd {
    static QChar At(QStringView stem, int i) { return stem[i]; }
    // What the leading part of length `to` holds beyond that of length `from`.
    static QStringView Between(QStringView stem, int from, int to) { return stem.mid(from, to - from); }
    static bool NumberAt(QStringView stem, int i)
    {
        return i < stem.size()
            && (IsAsciiDigit(stem[i]) || (IsSign(stem[i]) && i + 1 < stem.size() && IsAsciiDigit(stem[i + 1])));
    }
};

// A stem read from its back: its trailing parts, and the number that ends
// right before one (a digit).
struct BackEnd {
    static QChar At(QStringView stem, int i) { return stem[stem.size() - 1 - i]; }
    static QStringView Between(QStringView stem, int from, int to) { return stem.mid(stem.size() - to, to - from); }
    static bool NumberAt(QStringView stem, int i) { return i < stem.size() && IsAsciiDigit(At(stem, i)); }
};

// The search for the part next to which the most names carry their number.
// A candidate is a part of a stem with the stem's number right next to it;
// its count is the number of stems that carry a number next to the same part.
// Ties go to the last examined candidate, as in FindSharedPart.
//
// A part that ends inside a run of digits ("frame_0" and "frame_00" of
// "frame_001") ends with a digit, so every stem counted for it is counted for
// the part one character shorter too: its count never exceeds that of the
// part ending where the run begins (the run's boundary). Only boundaries are
// counted; each also records how far into the run all its stems agree and go
// on carrying a number (its reach), which is where the last of its candidates
// of the same count ends. A boundary is known by the boundary before it in the
// same stem and the text between the two, so each character is hashed once:
// linear in the total length of the stems. One function on purpose: its
// lambdas share the boundary table and its index, and split apart they would
// hand both around.
template <typename End> Winner FindNumberedPart(const std::vector<QStringView>& stems)
{
    struct Boundary {
        int count = 0;
        int first = -1; // the stem `reach` is measured on
        int last = -1;
        int reach = 0;
    };
    struct Key {
        int previous;     // index of the boundary before, -1 for a stem's first
        QStringView text; // from that boundary to this one
        bool operator==(const Key& other) const { return previous == other.previous && text == other.text; }
    };
    struct KeyHash {
        size_t operator()(const Key& key) const { return qHash(key.text, uint(key.previous)); }
    };
    const auto isBoundary = [](QStringView stem, int k) {
        return End::NumberAt(stem, k) && (k == 1 || !IsAsciiDigit(End::At(stem, k - 1)));
    };
    // How far past `from` the stem goes on with the reference's digits, each
    // one followed by a number.
    const auto reachOf = [](QStringView stem, QStringView reference, int from, int limit) {
        int k = from;
        while (k < limit && IsAsciiDigit(End::At(stem, k)) && End::At(stem, k) == End::At(reference, k)
               && End::NumberAt(stem, k + 1))
            ++k;
        return k;
    };

    std::vector<Boundary> boundaries;
    std::unordered_map<Key, int, KeyHash> index;
    // Calls found(k, boundary) for each boundary of the stem, in order.
    const auto forEachBoundary = [&](QStringView stem, auto found) {
        int previous = -1;
        int previousLength = 0;
        for (int k = 1; k < stem.size(); ++k) {
            if (!isBoundary(stem, k))
                continue;
            const QStringView text = End::Between(stem, previousLength, k);
            const auto inserted = index.try_emplace(Key{previous, text}, int(boundaries.size()));
            if (inserted.second)
                boundaries.emplace_back();
            previous = inserted.first->second;
            previousLength = k;
            found(k, boundaries[size_t(previous)]);
        }
    };

    for (int i = 0; i < int(stems.size()); ++i) {
        const QStringView stem = stems[size_t(i)];
        forEachBoundary(stem, [&](int k, Boundary& b) {
            if (b.count == 0) {
                b.first = i;
                b.reach = reachOf(stem, stem, k, int(stem.size()));
            } else {
                b.reach = reachOf(stem, stems[size_t(b.first)], k, b.reach);
            }
            ++b.count;
            b.last = i;
        });
    }

    Winner w;
    for (const Boundary& b : boundaries) {
        if (b.count > w.count || (b.count == w.count && b.last > w.text)) {
            w.count = b.count;
            w.text = b.last;
        }
    }
    if (w.text >= 0) {
        forEachBoundary(stems[size_t(w.text)], [&](int, const Boundary& b) {
            if (b.count == w.count)
                w.length = b.reach;
        });
    }
    return w;
}

// Fenwick tree over positions 0..n-1 holding 0/1 marks.
class MarkTree {
public:
    explicit MarkTree(int n)
        : m_tree(size_t(n) + 1, 0)
    {
    }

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

// The stems of the names, as views into them.
std::vector<QStringView> StemViews(const QStringList& names)
{
    std::vector<QStringView> stems;
    stems.reserve(size_t(names.size()));
    for (const QString& name : names)
        stems.push_back(QStringView(name).left(StemLength(name)));
    return stems;
}

QStringView VariablePart(const QString& name, const NumberedName& entry)
{
    return QStringView(name).mid(entry.start, entry.length);
}

// Of the selected names, only those whose variable part carries a number
// next to the shared part (at its front, or at its back for a trailing
// part); all of them when none does.
template <typename End> void KeepNumbered(std::vector<NumberedName>& selected, const QStringList& names)
{
    const auto carriesNumber = [&](const NumberedName& entry) {
        return End::NumberAt(VariablePart(names[entry.name], entry), 0);
    };
    if (std::any_of(selected.begin(), selected.end(), carriesNumber))
        selected.erase(std::remove_if(selected.begin(), selected.end(), std::not_fn(carriesNumber)), selected.end());
}

// The integer reading of `length` characters of the name from `start`, as
// QString::toInt reads them (0 when they are not a number in range); a plain
// run of up to nine digits, the common case, is read directly.
int IntegerReading(const QString& name, int start, int length)
{
    const QStringView text = QStringView(name).mid(start, length);
    if (text.isEmpty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), IsAsciiDigit))
        return name.midRef(start, length).toInt();
    int value = 0;
    for (QChar c : text)
        value = value * 10 + (c.unicode() - '0');
    return value;
}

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

// Calls body(start, end) for each run [start, end) of consecutive entries of
// `order` whose keys are equal; `key(k)` is the key of order[k].
template <typename Key, typename Body> void ForEachRunOfEqualKeys(size_t size, Key key, Body body)
{
    for (size_t start = 0; start < size;) {
        size_t end = start + 1;
        while (end < size && key(end) == key(start))
            ++end;
        body(start, end);
        start = end;
    }
}

// The names taken for frames before the numbered ones are kept, and the
// shared part in force for them.
struct Chosen {
    QString commonName;
    bool leading = true; // the shared part leads the names (else it trails their stems)
    std::vector<NumberedName> entries;
};

// Selection: names of digits alone when they make up at least half of the
// listing (they share no part that is not part of their numbers: "1" of 1,
// 10, 11, 12), read whole; else the names that start with the leading part;
// else, when fewer than half (rounded down) do, the stems that end with the
// shared trailing part. Each entry's variable part is measured here.
Chosen ChooseNames(const QStringList& names, const QString& commonName)
{
    Chosen chosen;
    chosen.commonName = commonName;
    const auto select = [&](auto belongs) {
        chosen.entries.clear();
        for (int i = 0; i < names.size(); ++i) {
            if (belongs(names[i]))
                chosen.entries.push_back(NumberedName{0, 0, i, 0, 0});
        }
    };
    const auto digitNames = std::count_if(names.begin(), names.end(), IsDigitsOnlyStem);
    const bool digitsAlone = digitNames > 0 && 2 * digitNames >= names.size();
    if (digitsAlone) {
        chosen.commonName.clear();
        select(IsDigitsOnlyStem);
    } else {
        select([&](const QString& name) { return HasPrefix(name, commonName); });
        if (int(chosen.entries.size()) < names.size() / 2) {
            chosen.leading = false;
            chosen.commonName = CommonTrailingPart(names);
            select([&](const QString& name) {
                return HasSuffix(QStringView(name).left(StemLength(name)), chosen.commonName);
            });
        }
    }

    const int common = int(chosen.commonName.size());
    for (NumberedName& entry : chosen.entries) {
        const int stemLength = StemLength(names[entry.name]);
        // A leading part may be longer than a selected name's stem; its
        // variable part is then empty.
        entry.start = chosen.leading ? std::min(common, stemLength) : 0;
        entry.length = chosen.leading ? stemLength - entry.start : stemLength - common;
    }
    return chosen;
}

// Reads each entry's number from its variable part: the whole part, or the
// parts before and after its first underscore (two levels; further
// underscores of the second level are dropped before reading). True when any
// entry has two levels.
bool ReadNumbers(std::vector<NumberedName>& entries, const QStringList& names)
{
    bool twoLevel = false;
    for (NumberedName& entry : entries) {
        const QString& name = names[entry.name];
        const int underscore = int(VariablePart(name, entry).indexOf(QLatin1Char('_')));
        if (underscore < 0) {
            entry.first = IntegerReading(name, entry.start, entry.length);
            continue;
        }
        twoLevel = true;
        entry.first = IntegerReading(name, entry.start, underscore);
        const int restStart = entry.start + underscore + 1;
        const int restLength = entry.length - underscore - 1;
        entry.second = QStringView(name).mid(restStart, restLength).contains(QLatin1Char('_'))
            ? name.mid(restStart, restLength).remove(QLatin1Char('_')).toInt()
            : IntegerReading(name, restStart, restLength);
    }
    return twoLevel;
}

// One level: by number; names reading the same number (every name whose
// number is not a plain number reads 0) all stay, in natural order. Returns
// indexes into `entries`.
std::vector<int> OneLevelOrder(const std::vector<NumberedName>& entries, const QStringList& names)
{
    std::vector<int> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return entries[size_t(a)].first < entries[size_t(b)].first; });
    std::vector<std::pair<QString, int>> ties; // folded name, index into `entries`
    const auto nameOf = [&](int k) -> const QString& { return names[entries[size_t(k)].name]; };
    ForEachRunOfEqualKeys(
        order.size(), [&](size_t k) { return entries[size_t(order[k])].first; },
        [&](size_t start, size_t end) {
            if (end - start < 2)
                return;
            ties.clear();
            for (size_t k = start; k < end; ++k)
                ties.emplace_back(nameOf(order[k]).toLower(), order[k]);
            std::sort(ties.begin(), ties.end(), [&](const auto& a, const auto& b) {
                return CompareNames(nameOf(a.second), a.first, nameOf(b.second), b.first) < 0;
            });
            for (size_t k = start; k < end; ++k)
                order[k] = ties[k - start].second;
        });
    return order;
}

// Two levels: by first number, then each run of equal first numbers by
// second number, each with the exchange sort's own tie order. A name without
// an underscore takes part with second number 0. Returns indexes into
// `entries`.
std::vector<int> TwoLevelOrder(const std::vector<NumberedName>& entries)
{
    std::vector<int> firstKeys(entries.size());
    for (size_t k = 0; k < entries.size(); ++k)
        firstKeys[k] = entries[k].first;
    std::vector<int> order = ExchangeSortOrder(firstKeys);

    std::vector<int> secondKeys;
    std::vector<int> run;
    ForEachRunOfEqualKeys(
        order.size(), [&](size_t k) { return firstKeys[size_t(order[k])]; },
        [&](size_t start, size_t end) {
            if (end - start < 2)
                return;
            secondKeys.clear();
            for (size_t k = start; k < end; ++k)
                secondKeys.push_back(entries[size_t(order[k])].second);
            const std::vector<int> within = ExchangeSortOrder(secondKeys);
            run.assign(order.begin() + long(start), order.begin() + long(end));
            for (size_t k = 0; k < within.size(); ++k)
                order[start + k] = run[size_t(within[k])];
        });
    return order;
}

// The frames' paths: folder, "/", the listed name.
QStringList PathsOf(const QString& folder, const QStringList& names, const std::vector<NumberedName>& entries,
                    const std::vector<int>& order)
{
    QStringList paths;
    paths.reserve(int(order.size()));
    for (int k : order)
        paths.append(Joined({folder, u"/", names[entries[size_t(k)].name]}));
    return paths;
}

// Two-level frames' paths are rebuilt from the shared part, the variable part
// and the extension of the first listed name, whatever the frames' own
// extensions are.
QStringList RebuiltPathsOf(const QString& folder, const QStringList& names, const Chosen& chosen,
                           const std::vector<int>& order)
{
    const QString dotExtension = QLatin1Char('.') + imageformats::ExtensionOf(names.first()).toString();
    QStringList paths;
    paths.reserve(int(order.size()));
    for (int k : order) {
        const NumberedName& entry = chosen.entries[size_t(k)];
        const QStringView variable = VariablePart(names[entry.name], entry);
        paths.append(chosen.leading ? Joined({folder, u"/", chosen.commonName, variable, dotExtension})
                                    : Joined({folder, u"/", variable, chosen.commonName, dotExtension}));
    }
    return paths;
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

QString Stem(const QString& name) { return name.left(StemLength(name)); }

bool IsDigitsOnlyStem(const QString& name)
{
    if (name.isEmpty() || !IsAsciiDigit(name.front()))
        return false; // most names end here, before their stem is measured
    const QStringView stem = QStringView(name).left(StemLength(name));
    return !stem.isEmpty() && std::all_of(stem.begin(), stem.end(), IsAsciiDigit);
}

bool NaturalLess(const QString& a, const QString& b) { return CompareNames(a, a.toLower(), b, b.toLower()) < 0; }

std::optional<QString> CommonLeadingPart(const QStringList& names)
{
    const std::vector<QStringView> stems = StemViews(names);
    if (const Winner numbered = FindNumberedPart<FrontEnd>(stems); numbered.count > 1)
        return names[numbered.text].left(numbered.length);

    // No two names carry a number after the same part: the part most names
    // share, which may run past a shorter name's stem.
    const std::vector<QStringView> texts(names.begin(), names.end());
    const Winner w =
        FindSharedPart(texts, stems, SharedPrefixLength, [](QStringView t) { return t.front().unicode(); });
    if (w.count <= 1)
        return std::nullopt;
    return names[w.text].left(w.length);
}

QString CommonTrailingPart(const QStringList& names)
{
    const std::vector<QStringView> stems = StemViews(names);
    if (const Winner numbered = FindNumberedPart<BackEnd>(stems); numbered.count > 1)
        return stems[size_t(numbered.text)].right(numbered.length).toString();

    const Winner w = FindSharedPart(stems, stems, SharedSuffixLength, [](QStringView t) { return t.back().unicode(); });
    if (w.text < 0)
        return QString();
    return stems[size_t(w.text)].right(w.length).toString();
}

std::vector<int> ExchangeSortOrder(const std::vector<int>& keys)
{
    const int n = int(keys.size());
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });

    MarkTree smaller(n);
    std::vector<int> members;
    ForEachRunOfEqualKeys(
        order.size(), [&](size_t k) { return keys[size_t(order[k])]; },
        [&](size_t start, size_t end) {
            if (end - start > 1) {
                members.assign(order.begin() + long(start), order.begin() + long(end));
                ArrangeTies(members, smaller, n);
                std::copy(members.begin(), members.end(), order.begin() + long(start));
            }
            for (size_t k = start; k < end; ++k)
                smaller.Add(order[k], 1);
        });
    return order;
}

Selection SelectFrames(const QString& folder, const QStringList& names, const QString& commonName)
{
    Chosen chosen = ChooseNames(names, commonName);
    Selection result;
    result.commonName = chosen.commonName;
    if (chosen.leading)
        KeepNumbered<FrontEnd>(chosen.entries, names);
    else
        KeepNumbered<BackEnd>(chosen.entries, names);
    if (chosen.entries.empty())
        return result;

    if (!ReadNumbers(chosen.entries, names)) {
        result.framePaths = PathsOf(folder, names, chosen.entries, OneLevelOrder(chosen.entries, names));
        return result;
    }
    result.framePaths = RebuiltPathsOf(folder, names, chosen, TwoLevelOrder(chosen.entries));
    return result;
}

} // namespace frameseq
