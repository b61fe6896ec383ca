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

#define EXPECT_RULE(cond, rule, args) \
    do {                              \
        if (!(cond))                  \
            Violation(rule, args);    \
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

// A number as strtod reads it in the C locale (this program never sets
// another), every comma read as a point.
double Decimal(std::string text)
{
    for (char& c : text) {
        if (c == ',')
            c = '.';
    }
    return std::strtod(text.c_str(), nullptr);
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
    bool ok = true;
    bool pellixImages = false;
    int frameRate = 16;
    double scale = 1.0; // as strtod read it, before narrowing
    int width = 800;
    int height = 600;
};

// Every argument from the fourth on is tested for every option, values
// included; the last occurrence wins; an option without all of its values
// makes the parse fail.
Expected Model(const std::vector<std::string>& args)
{
    Expected e;
    const size_t count = args.size();
    for (size_t i = kLeadingArguments; i < count; ++i) {
        const std::string& a = args[i];
        const bool needsOne = Has(a, "-PELLIX_IMAGES") || Has(a, "-FR") || Has(a, "-fr") || Has(a, "-SF") || Has(a, "-sf");
        const bool needsTwo = Has(a, "-IMG_DIM") || Has(a, "-img-dim");
        if ((needsOne && i + 1 >= count) || (needsTwo && i + 2 >= count)) {
            e.ok = false;
            return e;
        }
        if (Has(a, "-PELLIX_IMAGES"))
            e.pellixImages = Integer(args[i + 1]) != 0;
        if (Has(a, "-FR") || Has(a, "-fr"))
            e.frameRate = Integer(args[i + 1]);
        if (Has(a, "-SF") || Has(a, "-sf"))
            e.scale = Decimal(args[i + 1]);
        if (needsTwo) {
            e.width = Integer(args[i + 1]);
            e.height = Integer(args[i + 2]);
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
    const bool ok = std::holds_alternative<commandline::Options>(parsed);

    const Expected e = Model(args);
    EXPECT_RULE(ok == e.ok, ok ? "parser accepted an option without its values"
                               : "parser failed although every option has its values", args);
    if (!ok)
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
