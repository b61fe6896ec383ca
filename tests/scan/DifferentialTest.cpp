#include "LiteralScan.h"
#include "ScanTestSupport.h"
#include "scan/FrameSequence.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Generates folder listings of the kinds the scanner meets, and odd ones:
// leading or trailing shared parts, one- and two-level numbers (also mixed),
// names of digits alone, names with several number groups, blanks and
// brackets (as screenshots are named), padding, repeated numbers,
// non-numbers, unrelated images (also sharing the series' first or last
// letters), letter case and non-ASCII text.
// Deterministic for a given seed.
class ListingGenerator {
public:
    explicit ListingGenerator(unsigned seed)
        : m_rng(seed)
    {
    }

    QStringList Next()
    {
        const int size = Chance(10) ? Uniform(0, 2) : Uniform(3, 40);
        // leading, trailing, two-level, mixed, chaos, digits alone, number groups
        const int style = Uniform(0, 6);
        const int maxNumber = Chance(30) ? Uniform(1, 4) : Uniform(5, 300);
        const int width = Uniform(0, 4);
        const QString prefix = Pick(kPrefixes);
        const QString otherPrefix = Pick(kPrefixes);
        const QString suffix = Pick(kSuffixes);
        const QString extension = Pick(kExtensions);
        const int groups = Uniform(0, int(std::size(kGroupPatterns)) - 1);

        QStringList names;
        for (int i = 0; i < size; ++i) {
            int kind = style;
            if (style == 3)
                kind = Pick({0, 1, 2, 5, 6});
            if (style == 4 || Chance(8)) {
                names.append(Junk() + "." + Ext(extension));
                continue;
            }
            if (Chance(8)) {
                names.append(Intruder(prefix, suffix) + "." + Ext(extension));
                continue;
            }
            const QString pre = Chance(15) ? otherPrefix : prefix;
            switch (kind) {
            case 0: names.append(pre + Number(maxNumber, width) + "." + Ext(extension)); break;
            case 1: names.append(Number(maxNumber, width) + suffix + "." + Ext(extension)); break;
            case 5: names.append(Number(maxNumber, Chance(20) ? Uniform(0, 4) : width) + "." + Ext(extension)); break;
            case 6: names.append(NumberGroups(groups, maxNumber) + "." + Ext(extension)); break;
            default: {
                QString second = Number(maxNumber, width);
                if (Chance(10))
                    second.insert(Uniform(0, second.size()), '_');
                const QString variable = Number(Uniform(1, 4), Chance(50) ? 0 : 2) + "_" + second;
                names.append(Chance(25) ? variable + suffix + "." + Ext(extension)
                                        : pre + variable + "." + Ext(extension));
                break;
            }
            }
        }
        if (Chance(50))
            return scantest::InListingOrder(names);
        std::shuffle(names.begin(), names.end(), m_rng);
        return names;
    }

    // A name close to `name` in natural order: its letter case changed, a
    // zero put before a run of digits, or one digit changed.
    QString Variant(QString name)
    {
        const int at = Uniform(0, std::max(0, int(name.size()) - 1));
        switch (Uniform(0, 3)) {
        case 0: return name.toUpper();
        case 1: return name.toLower();
        case 2:
            for (int k = at; k < name.size(); ++k) {
                if (name[k].isDigit() && (k == 0 || !name[k - 1].isDigit()))
                    return name.insert(k, '0');
            }
            return name;
        default:
            for (int k = at; k < name.size(); ++k) {
                if (name[k] >= '0' && name[k] <= '9') {
                    name[k] = QChar('0' + Uniform(0, 9));
                    break;
                }
            }
            return name;
        }
    }

    // A shared part to force on the selection: a leading part of one of the
    // names, or text matching nothing.
    QString SomeCommonName(const QStringList& names)
    {
        if (names.isEmpty() || Chance(20))
            return Junk();
        const QString& name = names[Uniform(0, names.size() - 1)];
        return name.left(Uniform(0, name.size()));
    }

    bool Chance(int percent) { return Uniform(0, 99) < percent; }

    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }

private:
    template <size_t N> QString Pick(const char16_t* const (&pool)[N])
    {
        return QString::fromUtf16(pool[Uniform(0, int(N) - 1)]);
    }

    // The list's extension, now and then in another letter case or another one.
    QString Ext(const QString& extension)
    {
        if (Chance(10))
            return Pick(kExtensions);
        return Chance(15) ? extension.toUpper() : extension;
    }

    int Pick(std::initializer_list<int> pool) { return pool.begin()[Uniform(0, int(pool.size()) - 1)]; }

    QString Number(int maxNumber, int width)
    {
        if (Chance(5))
            return Pick(kNonNumbers);
        return QString::number(Uniform(0, maxNumber)).rightJustified(width, '0');
    }

    // A stem of one of the group patterns, each %n a small number.
    QString NumberGroups(int pattern, int maxNumber)
    {
        QString stem = QString::fromUtf16(kGroupPatterns[pattern]);
        for (const char* field : {"%1", "%2", "%3"})
            stem.replace(field, Number(std::min(maxNumber, 59), Chance(70) ? 2 : 0));
        return Chance(10) ? stem.toLower() : stem;
    }

    // An unrelated name that shares the series' first letters, or its last
    // letters before the extension, with or without digits: "flower",
    // "final_v2", "frame_cover", "overview", "fog12".
    QString Intruder(const QString& prefix, const QString& suffix)
    {
        static const char16_t letters[] = u"aeiloruvw_";
        QString word;
        for (int n = Uniform(1, 6); n > 0; --n)
            word.append(QChar(letters[Uniform(0, int(std::size(letters)) - 2)]));
        if (Chance(50))
            word.insert(Uniform(0, word.size()), QString::number(Uniform(0, 120)));
        if (suffix.isEmpty() || Chance(70))
            return prefix.left(Uniform(0, prefix.size())) + word;
        return word + suffix.right(Uniform(1, suffix.size()));
    }

    QString Junk()
    {
        static const char16_t alphabet[] = u"ab_1._-xÄ日";
        QString text;
        const int length = Uniform(1, 8);
        for (int i = 0; i < length; ++i)
            text.append(QChar(alphabet[Uniform(0, int(std::size(alphabet)) - 2)]));
        return text;
    }

    static constexpr const char16_t* kPrefixes[] = {
        u"frame_", u"Frame_", u"shot_", u"f",           u"",     u"_pltImgTemp_",
        u"img",    u"ä_",     u"日本_", u"\U0001F600_", u"a.b_", u"x_y_",
    };
    static constexpr const char16_t* kSuffixes[] = {u"_view", u"v", u"_Cam", u"", u".x", u"ü", u"_1"};
    static constexpr const char16_t* kExtensions[] = {u"png", u"jpg", u"jpeg", u"tif", u"tiff", u"bmp", u"gif"};
    static constexpr const char16_t* kNonNumbers[] = {
        u"x", u"-3", u"+4", u" 5", u"99999999999", u"", u"1a", u"000000000000000000000000007", u"18446744073709551617"};
    static constexpr const char16_t* kGroupPatterns[] = {
        u"Screenshot (%1)",
        u"Screenshot_from_2026-12-16_%1-%2-%3",
        u"Screenshot 2026-12-16 at %1.%2.%3",
        u"IMG %1 (%2)",
        u"[%1] take %2",
    };

    std::mt19937 m_rng;
};

QString Describe(const QStringList& names) { return "{" + names.join(", ") + "}"; }

// Both stages of a scan, fast and literal, on thousands of listings.
TEST(DifferentialTest, ScanMatchesTheLiteralProcedures)
{
    ListingGenerator generator(7u);
    for (int round = 0; round < 1500; ++round) {
        const QStringList names = generator.Next();
        SCOPED_TRACE(Describe(names).toStdString());

        const std::optional<QString> leading = frameseq::CommonLeadingPart(names);
        ASSERT_EQ(leading, literal::CommonLeadingPart(names));
        ASSERT_EQ(frameseq::CommonTrailingPart(names), literal::CommonTrailingPart(names));

        const QString common = leading.value_or(QString());
        const frameseq::Selection fast = frameseq::SelectFrames("/in", names, common);
        const literal::Selection slow = literal::SelectFrames("/in", names, common);
        ASSERT_EQ(fast.commonName, slow.commonName);
        ASSERT_EQ(fast.framePaths, slow.framePaths);
    }
}

// The selection on its own, for any shared part it may be handed.
TEST(DifferentialTest, SelectionMatchesForAnySharedPart)
{
    ListingGenerator generator(11u);
    for (int round = 0; round < 1500; ++round) {
        const QStringList names = generator.Next();
        const QString common = generator.SomeCommonName(names);
        SCOPED_TRACE((Describe(names) + " with " + common).toStdString());

        const frameseq::Selection fast = frameseq::SelectFrames("/in", names, common);
        const literal::Selection slow = literal::SelectFrames("/in", names, common);
        ASSERT_EQ(fast.commonName, slow.commonName);
        ASSERT_EQ(fast.framePaths, slow.framePaths);
    }
}

TEST(DifferentialTest, NaturalOrderMatches)
{
    ListingGenerator generator(17u);
    for (int round = 0; round < 300; ++round) {
        const QStringList names = generator.Next();
        for (const QString& a : names) {
            const QString b =
                generator.Chance(50) ? generator.Variant(a) : names[generator.Uniform(0, names.size() - 1)];
            ASSERT_EQ(frameseq::NaturalLess(a, b), literal::NaturalBefore(a, b))
                << a.toStdString() << " before " << b.toStdString();
        }
    }
}

TEST(DifferentialTest, StemLengthMatches)
{
    ListingGenerator generator(13u);
    for (int round = 0; round < 300; ++round) {
        for (const QString& name : generator.Next())
            ASSERT_EQ(frameseq::StemLength(name), literal::StemLength(name)) << name.toStdString();
    }
}

} // namespace
