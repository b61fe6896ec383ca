// Sequence discovery under arbitrary folder listings.
//
// The input is a folder listing: file names separated by '\n' or NUL, each
// one a name as the file system holds it (bytes, decoded leniently as UTF-8
// the way Qt decodes file names). The target keeps what the scanner's listing
// would keep, puts it in the listing's order, and runs the same two stages as
// the scanner: the shared leading part, then the frame selection. The result
// is checked against rules derived here from the returned shared part alone
// (it is the part next to which the most names carry their number, when two
// do; of the names sharing it, only those with a number next to it are
// frames, when any has one) and, while the input is small enough, against
// the nested-loop versions of the scan tests; any violation aborts, and so
// does any fault the sanitizers see.

#include "scan/FrameSequence.h"
#include "scan/LiteralScan.h"
#include "scan/ScanTestSupport.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Longest file name a Linux file system stores, in bytes.
constexpr int kNameMax = 255;

// The literal (quadratic) reference checks run only while they stay cheap.
constexpr long long kReferenceBudget = 2'000'000;
constexpr int kExchangeSortLimit = 1000;

QString Folder() { return QStringLiteral("/data/in"); }

void PrintListing(const QStringList& names)
{
    std::fprintf(stderr, "listing (%d names):\n", int(names.size()));
    for (const QString& name : names)
        std::fprintf(stderr, "  [%s]\n", name.toUtf8().constData());
}

[[noreturn]] void Violation(const char* rule, const QStringList& names, const QString& detail = QString())
{
    std::fprintf(stderr, "\n*** discovery invariant violated: %s\n", rule);
    if (!detail.isEmpty())
        std::fprintf(stderr, "%s\n", detail.toUtf8().constData());
    PrintListing(names);
    std::abort();
}

#define EXPECT_RULE(cond, rule, names, detail)                                                                         \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            Violation(rule, names, detail);                                                                            \
    } while (0)

QString Quote(const QString& text) { return QLatin1Char('[') + text + QLatin1Char(']'); }

QString Join(const QStringList& items) { return items.join(QStringLiteral("\n  ")); }

// ---------------------------------------------------------------------------
// The listing, as the scanner's directory listing produces it.

// Raw names of the input: split on '\n' and NUL; a file system holds each
// byte string once, never empty, never longer than kNameMax, never with '/'.
std::vector<QByteArray> RawNames(const uint8_t* data, size_t size)
{
    std::vector<QByteArray> raw;
    QSet<QByteArray> seen;
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != '\n' && data[i] != '\0')
            continue;
        QByteArray name(reinterpret_cast<const char*>(data + start), int(i - start));
        start = i + 1;
        if (name.isEmpty() || name.size() > kNameMax || name.contains('/') || seen.contains(name))
            continue;
        seen.insert(name);
        raw.push_back(name);
    }
    return raw;
}

// Text after the last dot; null when there is no dot.
QString ExtensionOf(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// Extensions compare like single-byte tolower does: only A-Z fold.
bool IsAcceptedExtension(const QString& ext)
{
    QString folded = ext;
    for (QChar& c : folded) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() - 'A' + 'a');
    }
    for (const char* accepted : {"jpg", "jpeg", "tif", "tiff", "bmp", "png", "gif"}) {
        if (folded == QLatin1String(accepted))
            return true;
    }
    return false;
}

// Stem length by its definition: the name's length less the extension's
// length in UTF-8 bytes, less one for the dot (never below 0).
int ExpectedStemLength(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const int extBytes = int(name.mid(dot + 1).toUtf8().size());
    return std::max(0, int(name.size()) - extBytes - 1);
}

// The listing: visible names holding a dot and an accepted extension, by
// name ignoring case. QDir lowers both names and compares them code unit by
// code unit; names that compare equal keep the order they came in.
QStringList Listing(const std::vector<QByteArray>& raw, QStringList& seenNames)
{
    QStringList names;
    for (const QByteArray& bytes : raw) {
        const QString name = QString::fromUtf8(bytes);
        seenNames.append(name);
        const bool dotted = name.contains(QLatin1Char('.'));
        const bool accepted = dotted && IsAcceptedExtension(ExtensionOf(name));
        EXPECT_RULE(frameseq::IsAcceptedImageName(name) == accepted,
                    "IsAcceptedImageName disagrees with the extension rule", seenNames, Quote(name));
        if (dotted) {
            EXPECT_RULE(frameseq::StemLength(name) == ExpectedStemLength(name),
                        "StemLength disagrees with its definition", seenNames,
                        Quote(name) + QStringLiteral(" gives ") + QString::number(frameseq::StemLength(name))
                            + QStringLiteral(", expected ") + QString::number(ExpectedStemLength(name)));
        }
        if (accepted && !name.startsWith(QLatin1Char('.')))
            names.append(name);
    }
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(size_t(names.size()));
    for (const QString& name : names)
        keyed.emplace_back(name.toLower(), name);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    QStringList ordered;
    for (const auto& entry : keyed)
        ordered.append(entry.second);
    return ordered;
}

// Every listed name has an ASCII extension, so its stem ends at the last dot.
QString StemOf(const QString& name) { return name.left(name.lastIndexOf(QLatin1Char('.'))); }

// ---------------------------------------------------------------------------
// The shared parts are checked against the nested-loop versions of the scan
// tests (literal::), when the input is small enough for them.

long long ReferenceCost(const QStringList& names)
{
    long long total = 0;
    int longest = 0;
    for (const QString& name : names) {
        total += name.size();
        longest = std::max(longest, int(name.size()));
    }
    return total * names.size() * std::max(1, longest);
}

// ---------------------------------------------------------------------------
// Frame numbers and the orderings.

struct Entry {
    int first = 0;
    int second = 0;
    QString staged;
};

// A variable part's numbers: "A_B" reads A, then B with every further '_'
// left out; a part without '_' reads as its first number, second number 0.
Entry NumbersOf(const QString& variable)
{
    Entry e;
    e.staged = variable;
    const int underscore = variable.indexOf(QLatin1Char('_'));
    if (underscore < 0) {
        e.first = variable.toInt();
    } else {
        e.first = variable.left(underscore).toInt();
        QString rest = variable.mid(underscore + 1);
        rest.remove(QLatin1Char('_'));
        e.second = rest.toInt();
    }
    return e;
}

// The exchange sort as written: for each i, each j after it, swap when the
// key at j is smaller. Sorts positions [begin, end) of `entries`.
template <typename Key> void ExchangeSort(std::vector<Entry>& entries, size_t begin, size_t end, Key key)
{
    for (size_t i = begin; i + 1 < end; ++i) {
        for (size_t j = i + 1; j < end; ++j) {
            if (key(entries[j]) < key(entries[i]))
                std::swap(entries[i], entries[j]);
        }
    }
}

// The paths hold exactly the expected ones, in any order.
void CheckSamePaths(const QStringList& paths, QStringList expected, const char* rule, const QStringList& names)
{
    QStringList got = paths;
    expected.sort();
    got.sort();
    EXPECT_RULE(got == expected, rule, names,
                QStringLiteral("got:\n  ") + Join(paths) + QStringLiteral("\nexpected (any order):\n  ")
                    + Join(expected));
}

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A number begins at `at` in the stem: a digit, or '+' or '-' before a digit.
bool NumberBegins(const QString& stem, int at)
{
    if (at >= stem.size())
        return false;
    const QChar c = stem[at];
    const bool sign = c == QLatin1Char('+') || c == QLatin1Char('-');
    return IsDigit(c) || (sign && at + 1 < stem.size() && IsDigit(stem[at + 1]));
}

// A number ends right before the stem's last `length` characters.
bool NumberEnds(const QString& stem, int length)
{
    return length < stem.size() && IsDigit(stem[stem.size() - 1 - length]);
}

// For every leading part of a stem that a number follows (from the back:
// every trailing part that a number precedes), how many stems have one there.
QHash<QString, int> NumberedPartCounts(const QStringList& names, bool fromBack)
{
    QHash<QString, int> counts;
    for (const QString& name : names) {
        const QString stem = StemOf(name);
        for (int n = 1; n < stem.size(); ++n) {
            if (fromBack ? NumberEnds(stem, n) : NumberBegins(stem, n))
                ++counts[fromBack ? stem.right(n) : stem.left(n)];
        }
    }
    return counts;
}

// When two stems carry a number next to the same part, the part returned is
// one that the most stems carry a number next to.
void CheckNumberedPart(const QStringList& names, bool fromBack, const QString& part)
{
    const QHash<QString, int> counts = NumberedPartCounts(names, fromBack);
    int most = 0;
    for (int count : counts)
        most = std::max(most, count);
    if (most < 2)
        return;
    EXPECT_RULE(counts.value(part) == most,
                fromBack ? "trailing part is not the one the most stems carry a number before"
                         : "leading part is not the one the most names carry a number after",
                names,
                Quote(part) + QStringLiteral(" carries ") + QString::number(counts.value(part))
                    + QStringLiteral(", the most is ") + QString::number(most));
}

bool DigitsAlone(const QString& stem) { return !stem.isEmpty() && std::all_of(stem.begin(), stem.end(), IsDigit); }

// Every selected name exactly once, by number, names of equal numbers in
// natural order.
void CheckSingleLevel(const QStringList& names, const QStringList& selected, const std::vector<Entry>& entries,
                      const QStringList& paths)
{
    const QString base = Folder() + QLatin1Char('/');
    CheckSamePaths(paths, scantest::Prefixed(base, selected), "single-level paths are not one per selected name",
                   names);

    // Names decoded from different bytes may be equal (U+FFFD); they read alike.
    QHash<QString, int> numberOf;
    for (int k = 0; k < selected.size(); ++k)
        numberOf.insert(selected[k], entries[size_t(k)].first);
    for (int k = 1; k < paths.size(); ++k) {
        const QString previous = paths[k - 1].mid(base.size());
        const QString current = paths[k].mid(base.size());
        const int a = numberOf.value(previous);
        const int b = numberOf.value(current);
        EXPECT_RULE(a < b || (a == b && (previous == current || literal::NaturalBefore(previous, current))),
                    "single-level paths out of number and natural order", names,
                    QStringLiteral("at position ") + QString::number(k) + QStringLiteral(":\n  ") + Join(paths));
    }
}

void CheckTwoLevel(const QStringList& names, bool leading, const QString& common, std::vector<Entry> entries,
                   const QStringList& paths)
{
    const QString base = Folder() + QLatin1Char('/');
    const QString dotExt = QLatin1Char('.') + ExtensionOf(names.first());
    const auto pathOf = [&](const QString& v) {
        return leading ? base + common + v + dotExt : base + v + common + dotExt;
    };
    const int head = leading ? base.size() + common.size() : base.size();
    const int tail = leading ? dotExt.size() : common.size() + dotExt.size();

    // Every selected frame exactly once, each path built from its variable part.
    QStringList selectedPaths;
    for (const Entry& e : entries)
        selectedPaths.append(pathOf(e.staged));
    CheckSamePaths(paths, selectedPaths, "two-level paths are not one per selected frame", names);

    // Ascending by first number, then by second number.
    for (int k = 1; k < paths.size(); ++k) {
        const Entry a = NumbersOf(paths[k - 1].mid(head, paths[k - 1].size() - head - tail));
        const Entry b = NumbersOf(paths[k].mid(head, paths[k].size() - head - tail));
        const bool ordered = a.first < b.first || (a.first == b.first && a.second <= b.second);
        EXPECT_RULE(ordered, "two-level paths out of frame-number order", names,
                    QStringLiteral("at position ") + QString::number(k) + QStringLiteral(":\n  ") + Join(paths));
    }

    // The exact order the exchange sorts leave, equal numbers included.
    if (entries.size() > size_t(kExchangeSortLimit))
        return;
    ExchangeSort(entries, 0, entries.size(), [](const Entry& e) { return e.first; });
    for (size_t start = 0; start < entries.size();) {
        size_t end = start + 1;
        while (end < entries.size() && entries[end].first == entries[start].first)
            ++end;
        ExchangeSort(entries, start, end, [](const Entry& e) { return e.second; });
        start = end;
    }
    QStringList expected;
    for (const Entry& e : entries)
        expected.append(pathOf(e.staged));
    EXPECT_RULE(paths == expected, "two-level paths differ from the exchange-sort order", names,
                QStringLiteral("got:\n  ") + Join(paths) + QStringLiteral("\nexpected:\n  ") + Join(expected));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QStringList seenNames;
    const QStringList names = Listing(RawNames(data, size), seenNames);
    const bool literal = ReferenceCost(names) <= kReferenceBudget;

    // First stage, as the scanner runs it on a fresh scanner.
    const std::optional<QString> leadingPart = frameseq::CommonLeadingPart(names);
    if (leadingPart) {
        int sharing = 0;
        bool properPart = false;
        for (const QString& name : names) {
            if (name.startsWith(*leadingPart)) {
                ++sharing;
                properPart = properPart || leadingPart->size() < StemOf(name).size();
            }
        }
        EXPECT_RULE(!leadingPart->isEmpty() && sharing >= 2 && properPart,
                    "leading part is not a proper leading part shared by two names", names, Quote(*leadingPart));
        CheckNumberedPart(names, false, *leadingPart);
    }
    if (literal) {
        const std::optional<QString> expected = literal::CommonLeadingPart(names);
        EXPECT_RULE(leadingPart == expected, "leading part differs from the nested-loop search", names,
                    QStringLiteral("got ") + (leadingPart ? Quote(*leadingPart) : QStringLiteral("none"))
                        + QStringLiteral(", expected ") + (expected ? Quote(*expected) : QStringLiteral("none")));
    }
    const QString common = leadingPart.value_or(QString());

    // Second stage.
    const frameseq::Selection result = frameseq::SelectFrames(Folder(), names, common);
    const QStringList& paths = result.framePaths;

    // Every path lies in the folder.
    const QString base = Folder() + QLatin1Char('/');
    for (const QString& path : paths)
        EXPECT_RULE(path.startsWith(base), "frame path outside the folder", names, Quote(path));

    // Mode: digits alone when at least half the names (and one at least)
    // are digits alone, with no shared part; else leading when at least half
    // the names (rounded down) start with the leading part; otherwise the
    // returned part is a trailing one.
    int digitNames = 0;
    int startingWith = 0;
    for (const QString& name : names) {
        digitNames += DigitsAlone(StemOf(name)) ? 1 : 0;
        startingWith += name.startsWith(common) ? 1 : 0;
    }
    const bool digitsAlone = digitNames > 0 && 2 * digitNames >= names.size();
    const bool leading = digitsAlone || startingWith >= names.size() / 2;
    if (digitsAlone) {
        EXPECT_RULE(result.commonName.isEmpty(), "names of digits alone got a shared part", names,
                    Quote(result.commonName));
    } else if (leading) {
        EXPECT_RULE(result.commonName == common, "leading mode changed the shared part", names,
                    Quote(common) + QStringLiteral(" became ") + Quote(result.commonName));
    } else {
        CheckNumberedPart(names, true, result.commonName);
        if (literal) {
            const QString expected = literal::CommonTrailingPart(names);
            EXPECT_RULE(result.commonName == expected, "trailing part differs from the nested-loop search", names,
                        QStringLiteral("got ") + Quote(result.commonName) + QStringLiteral(", expected ")
                            + Quote(expected));
        }
    }

    // The selection and the variable parts, from the returned shared part:
    // the names sharing it, less those without a number next to it when
    // some have one there.
    const QString& part = result.commonName;
    QStringList sharing;
    QStringList variables;
    QList<bool> numbered;
    for (const QString& name : names) {
        const QString stem = StemOf(name);
        if (digitsAlone) {
            if (!DigitsAlone(stem))
                continue;
            sharing.append(name);
            variables.append(stem);
            numbered.append(true);
        } else if (leading) {
            if (!name.startsWith(part))
                continue;
            sharing.append(name);
            variables.append(stem.mid(part.size())); // empty when the part reaches past the stem
            numbered.append(NumberBegins(stem, part.size()));
        } else {
            if (!stem.endsWith(part))
                continue;
            sharing.append(name);
            variables.append(stem.left(stem.size() - part.size()));
            numbered.append(NumberEnds(stem, part.size()));
        }
    }
    const bool someNumbered = numbered.contains(true);
    QStringList selected;
    std::vector<Entry> entries;
    bool twoLevel = false;
    for (int k = 0; k < sharing.size(); ++k) {
        if (someNumbered && !numbered[k])
            continue;
        selected.append(sharing[k]);
        entries.push_back(NumbersOf(variables[k]));
        twoLevel = twoLevel || variables[k].contains(QLatin1Char('_'));
    }

    EXPECT_RULE(paths.size() == selected.size(), "not one path per selected name", names,
                QString::number(paths.size()) + QStringLiteral(" paths for ") + QString::number(selected.size())
                    + QStringLiteral(" selected names (")
                    + (leading ? QStringLiteral("leading") : QStringLiteral("trailing")) + QStringLiteral(", part ")
                    + Quote(part) + QStringLiteral("):\n  ") + Join(paths));

    if (twoLevel)
        CheckTwoLevel(names, leading, part, std::move(entries), paths);
    else
        CheckSingleLevel(names, selected, entries, paths);

    if (literal) {
        const literal::Selection expected = literal::SelectFrames(Folder(), names, common);
        EXPECT_RULE(result.commonName == expected.commonName && paths == expected.framePaths,
                    "selection differs from the nested-loop version", names,
                    QStringLiteral("got ") + Quote(result.commonName) + QStringLiteral(":\n  ") + Join(paths)
                        + QStringLiteral("\nexpected ") + Quote(expected.commonName) + QStringLiteral(":\n  ")
                        + Join(expected.framePaths));
    }
    return 0;
}
