#include "driver/CommandLine.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace commandline {

namespace {

// Decimal integer as strtol reads it, kept to its low 32 bits.
int ReadInteger(const char* text)
{
    return static_cast<int>(static_cast<std::uint32_t>(std::strtol(text, nullptr, 10)));
}

// Floating-point number as strtod reads it (numeric locale included), narrowed to single precision.
float ReadFloat(const char* text)
{
    const double value = std::strtod(text, nullptr);
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX)
        return value > 0 ? HUGE_VALF : -HUGE_VALF;
    return static_cast<float>(value);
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
