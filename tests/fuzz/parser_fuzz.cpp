// The command-line parser under arbitrary argument vectors.
//
// The input is an argument vector with its arguments separated by NUL:
// program, working folder, image folder, output file, then options (missing
// ones of the first four are empty). Each argument lives in a heap block of
// exactly its own size and the vector ends with a null pointer, as main gets
// it, so the address sanitizer sees any read past an argument or past the
// vector. The parser's result and the job it fills are checked against the
// option rules, worked out here on std::string; a violation aborts.

#include "driver/CommandLine.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace {

constexpr int kLeadingArguments = 4; // program, working folder, image folder, output file

void PrintArguments(const std::vector<std::string>& args)
{
    std::fprintf(stderr, "arguments (%d):\n", int(args.size()));
    for (const std::string& arg : args)
        std::fprintf(stderr, "  [%s]\n", arg.c_str());
}

[[noreturn]] void Violation(const char* rule, const std::vector<std::string>& args)
{
    std::fprintf(stderr, "\n*** parser invariant violated: %s\n", rule);
    PrintArguments(args);
    std::abort();
}

#define EXPECT_RULE(cond, rule, args)                                                                                  \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            Violation(rule, args);                                                                                     \
    } while (0)

std::vector<std::string> SplitOnNul(const uint8_t* data, size_t size)
{
    std::vector<std::string> args;
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\0') {
            args.emplace_back(reinterpret_cast<const char*>(data + start), i - start);
            start = i + 1;
        }
    }
    while (args.size() < size_t(kLeadingArguments))
        args.emplace_back();
    return args;
}

// The vector main receives: one exact-size heap block per argument.
class HeapArgv {
public:
    explicit HeapArgv(const std::vector<std::string>& args)
        : m_pointers(new char*[args.size() + 1])
    {
        for (size_t i = 0; i < args.size(); ++i) {
            m_blocks.emplace_back(new char[args[i].size() + 1]);
            std::memcpy(m_blocks.back().get(), args[i].c_str(), args[i].size() + 1);
            m_pointers[i] = m_blocks.back().get();
        }
        m_pointers[args.size()] = nullptr;
    }
    char** argv() { return m_pointers.get(); }

private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::unique_ptr<char*[]> m_pointers;
};

bool Has(const std::string& argument, const char* name) { return argument.find(name) != std::string::npos; }

// Decimal integer as strtol reads it, kept to its low 32 bits.
int32_t Integer(const std::string& text)
{
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long>(value) & 0xffffffffUL));
}

// Whether the bytes are well-formed UTF-8: no stray or missing continuation
// bytes, no overlong form, no surrogate, nothing above U+10FFFF.
bool IsUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int more = 0;
        uint32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xc2 && lead <= 0xdf) {
            more = 1;
            code = lead & 0x1f;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            more = 2;
            code = lead & 0x0f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            more = 3;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (i + more >= text.size())
            return false;
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3f);
        }
        const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < smallest[more] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff)
            return false;
        i += more + 1;
    }
    return true;
}

struct Expected {
    bool ok = true;   // false: an option without all of its values
    bool bad = false; // a value outside its option's range
    bool pellixImages = false;
    int frameRate = 16;
    double scale = 1.0; // as strtod read it, before narrowing
    int width = 800;
    int height = 600;
};

// Blanks, one sign, digits and nothing else, within [lowest, highest].
bool WholeIn(const std::string& text, long lowest, long highest, int* value)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (i == text.size())
        return false;
    long long magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        magnitude = std::min<long long>(magnitude * 10 + (text[i] - '0'), 1LL << 40);
    }
    const long long number = negative ? -magnitude : magnitude;
    if (number < lowest || number > highest)
        return false;
    *value = static_cast<int>(number);
    return true;
}

// Digits, an x (either case), digits.
bool SizePair(const std::string& text)
{
    const size_t x = text.find_first_of("xX");
    const auto digits = [](const std::string& part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string::npos;
    };
    return x != std::string::npos && digits(text.substr(0, x)) && digits(text.substr(x + 1));
}

// Every argument from the fourth on is tested for every option, values
// included; the last occurrence wins; an option without all of its values
// makes the parse fail; so, after that, does a value outside its range.
Expected Model(const std::vector<std::string>& args)
{
    Expected e;
    const size_t count = args.size();
    for (size_t i = kLeadingArguments; i < count; ++i) {
        const std::string& a = args[i];
        const bool needsOne =
            Has(a, "-PELLIX_IMAGES") || Has(a, "-FR") || Has(a, "-fr") || Has(a, "-SF") || Has(a, "-sf");
        const bool size = Has(a, "-IMG_DIM") || Has(a, "-img-dim");
        const size_t sizeValues = i + 1 < count && SizePair(args[i + 1]) ? 1 : 2;
        if ((needsOne && i + 1 >= count) || (size && i + sizeValues >= count)) {
            e.ok = false;
            return e;
        }
        if (Has(a, "-PELLIX_IMAGES"))
            e.pellixImages = Integer(args[i + 1]) != 0;
        if (Has(a, "-FR") || Has(a, "-fr")) {
            int rate = 0;
            if (WholeIn(args[i + 1], 1, 1000, &rate))
                e.frameRate = rate;
            else
                e.bad = true;
        }
        if (Has(a, "-SF") || Has(a, "-sf")) {
            std::string text = args[i + 1];
            for (char& c : text) {
                if (c == ',')
                    c = '.';
            }
            char* end = nullptr;
            const double scale = std::strtod(text.c_str(), &end);
            const bool number = end != text.c_str() && *end == '\0';
            if (number && std::isfinite(scale) && scale <= FLT_MAX && static_cast<float>(scale) > 0.0f)
                e.scale = scale;
            else
                e.bad = true;
        }
        if (size) {
            std::string width = args[i + 1];
            std::string height = sizeValues == 2 ? args[i + 2] : std::string();
            if (sizeValues == 1) {
                const size_t x = width.find_first_of("xX");
                height = width.substr(x + 1);
                width = width.substr(0, x);
            }
            int w = 0;
            int h = 0;
            if (WholeIn(width, 0, 16384, &w) && WholeIn(height, 0, 16384, &h)) {
                e.width = w;
                e.height = h;
            } else {
                e.bad = true;
            }
        }
    }
    return e;
}

// A double narrowed to single precision. Beyond the float range either the
// infinity or the largest float of that sign is a fair reading.
bool NarrowedFrom(float got, double value)
{
    if (std::isnan(value))
        return std::isnan(got);
    if (std::fabs(value) > FLT_MAX)
        return std::isinf(got) ? std::signbit(got) == std::signbit(value) : std::fabs(got) == FLT_MAX;
    return got == static_cast<float>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> args = SplitOnNul(data, size);
    HeapArgv argv(args);

    // The working folder, image folder and output are refused exactly when one is not UTF-8.
    const bool pathsUtf8 = IsUtf8(args[1]) && IsUtf8(args[2]) && IsUtf8(args[3]);
    const QString refused = commandline::UnreadablePathsText(commandline::PathArguments(int(args.size()), argv.argv()));
    EXPECT_RULE(refused.isEmpty() == pathsUtf8, pathsUtf8 ? "UTF-8 paths refused" : "paths that are not UTF-8 taken",
                args);

    const auto parsed = commandline::ParseArguments(int(args.size()), argv.argv());
    const bool missing = std::holds_alternative<commandline::MissingValue>(parsed);
    const bool bad = std::holds_alternative<commandline::BadValue>(parsed);

    const Expected e = Model(args);
    EXPECT_RULE(missing == !e.ok,
                missing ? "parser failed although every option has its values"
                        : "parser accepted an option without its values",
                args);
    if (missing)
        return 0;
    EXPECT_RULE(bad == e.bad,
                bad ? "parser refused values within their ranges" : "parser accepted a value outside its range", args);
    if (bad)
        return 0;

    const commandline::Options& o = std::get<commandline::Options>(parsed);
    EXPECT_RULE(o.inputFolder == QString::fromUtf8(args[2].c_str()), "image folder not stored", args);
    EXPECT_RULE(o.outputFile == QString::fromUtf8(args[3].c_str()), "output file not stored", args);
    EXPECT_RULE(o.pellixImages == e.pellixImages, "product-images flag differs", args);
    EXPECT_RULE(o.frameRate == e.frameRate, "frame rate differs", args);
    EXPECT_RULE(NarrowedFrom(o.scaleFactor, e.scale), "scale factor differs", args);
    EXPECT_RULE(o.imageWidth == e.width, "image width differs", args);
    EXPECT_RULE(o.imageHeight == e.height, "image height differs", args);
    return 0;
}
