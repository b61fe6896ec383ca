#include "driver/CommandLine.h"

#include "util/NameEncoding.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <locale.h>
#include <stdlib.h>

namespace commandline {

namespace {

// Decimal integer as strtol reads it, kept to its low 32 bits.
int ReadInteger(const char* text)
{
    return static_cast<int>(static_cast<std::uint32_t>(std::strtol(text, nullptr, 10)));
}

// The number ReadDecimal reads, narrowed to single precision.
float ReadFloat(const char* text)
{
    const double value = ReadDecimal(text).value;
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX)
        return value > 0 ? HUGE_VALF : -HUGE_VALF;
    return static_cast<float>(value);
}

// The C locale, made once: strtod_l reads with it whatever the process's locale is.
locale_t CLocale()
{
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
}

struct OptionRule {
    std::array<const char*, 2> names; // the second may be null
    int values;
    void (*set)(Options& options, const char* const* values);
};

const OptionRule kRules[] = {
    {{"-PELLIX_IMAGES", nullptr}, 1, [](Options& o, const char* const* v) { o.pellixImages = ReadInteger(v[0]) != 0; }},
    {{"-FR", "-fr"}, 1, [](Options& o, const char* const* v) { o.frameRate = ReadInteger(v[0]); }},
    {{"-SF", "-sf"}, 1, [](Options& o, const char* const* v) { o.scaleFactor = ReadFloat(v[0]); }},
    {{"-IMG_DIM", "-img-dim"}, 2,
     [](Options& o, const char* const* v) {
         o.imageWidth = ReadInteger(v[0]);
         o.imageHeight = ReadInteger(v[1]);
     }},
};

// The first of the rule's names the argument contains, or null.
const char* NameIn(const char* argument, const OptionRule& rule)
{
    for (const char* name : rule.names) {
        if (name && std::strstr(argument, name))
            return name;
    }
    return nullptr;
}

} // namespace

NumberText ReadDecimal(const char* text)
{
    std::string pointed(text);
    std::replace(pointed.begin(), pointed.end(), ',', '.');
    char* end = nullptr;
    NumberText number;
    number.value = ::strtod_l(pointed.c_str(), &end, CLocale());
    number.isNumber = end != pointed.c_str() && *end == '\0';
    return number;
}

std::vector<PathArgument> PathArguments(int argc, const char* const* argv)
{
    static const char* const kRoles[] = {"working folder", "image folder", "output"};
    std::vector<PathArgument> paths;
    for (int i = 1; i < argc && i <= 3; ++i)
        paths.push_back({kRoles[i - 1], QByteArray(argv[i])});
    return paths;
}

QString UnreadablePathsText(const std::vector<PathArgument>& paths)
{
    QStringList named;
    for (const PathArgument& path : paths) {
        if (!nameencoding::NamesTheSameFile(path.bytes, QString::fromUtf8(path.bytes)))
            named << QString("the %1 %2").arg(path.role, nameencoding::QuotedBytes(path.bytes));
    }
    if (named.isEmpty())
        return QString();
    const bool one = named.size() == 1;
    const QString last = named.takeLast();
    const QString all = named.isEmpty() ? last : named.join(", ") + " and " + last;
    const QString encoding = nameencoding::FileNameEncoding();
    return QString("%1 %2 not valid %3, so the tool cannot name %4 exactly; use %5 (convmv -f latin1 -t utf8 "
                   "--notest NAME renames an existing file or folder)")
        .arg(all, one ? "is" : "are", encoding, one ? "it" : "them",
             one ? "a " + encoding + " name" : encoding + " names");
}

std::variant<Options, MissingValue> ParseArguments(int argc, const char* const* argv)
{
    Options options;
    options.inputFolder = QString::fromUtf8(argv[2]);
    options.outputFile = argc > 3 ? QString::fromUtf8(argv[3]) : QString();
    for (int i = 4; i < argc; ++i) {
        for (const OptionRule& rule : kRules) {
            const char* name = NameIn(argv[i], rule);
            if (!name)
                continue;
            if (i + rule.values >= argc)
                return MissingValue{name, rule.values};
            rule.set(options, argv + i + 1);
        }
    }
    return options;
}

} // namespace commandline
