#include "driver/CommandLine.h"

#include "util/NameEncoding.h"
#include "util/NumberText.h"
#include "util/plGlobals.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace commandline {

namespace {

// Decimal integer as strtol reads it, kept to its low 32 bits.
int ReadInteger(const char* text)
{
    return static_cast<int>(static_cast<std::uint32_t>(numbertext::LeadingWholeNumber(text)));
}

// A whole number from `lowest` to `highest`, written as strtol reads it with
// nothing after it: blanks and one sign before the digits are allowed.
std::optional<int> WholeNumberIn(const char* text, int lowest, int highest)
{
    numbertext::WholeNumberRules rules;
    rules.blanksBefore = true;
    rules.sign = true;
    rules.lowest = lowest;
    rules.highest = highest;
    const std::optional<long long> value = numbertext::ReadWholeNumber(text, rules);
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

// An option's values as the rule reads them; false when one is outside the option's range.
using SetValues = bool (*)(Options& options, const char* const* values, int count);

struct OptionRule {
    std::array<const char*, 2> names; // the second may be null
    int values;
    std::string range; // what the option takes, for a value it cannot take
    SetValues set;
    // The output types whose argument lists read the option (empty: every
    // type), and what to use instead on the others.
    std::vector<encoder::OutputType> readBy;
    std::string instead;
};

bool SetPellixImages(Options& o, const char* const* v, int)
{
    o.pellixImages = ReadInteger(v[0]) != 0;
    return true;
}

bool SetFrameRate(Options& o, const char* const* v, int)
{
    const std::optional<int> rate = WholeNumberIn(v[0], kLowestFrameRate, kHighestFrameRate);
    if (rate)
        o.frameRate = *rate;
    return rate.has_value();
}

bool SetScaleFactor(Options& o, const char* const* v, int)
{
    const numbertext::Decimal number = numbertext::ReadDecimal(v[0]);
    // Above 0 and still a number in single precision, which the job keeps.
    const float factor = static_cast<float>(number.value);
    if (!number.isNumber || !std::isfinite(number.value) || number.value > FLT_MAX || !(factor > 0.0f))
        return false;
    o.scaleFactor = factor;
    return true;
}

bool SetImageSize(Options& o, const char* const* v, int count)
{
    std::optional<int> width;
    std::optional<int> height;
    if (count == 1) {
        const std::string pair(v[0]);
        const std::size_t x = pair.find_first_of("xX");
        width = WholeNumberIn(pair.substr(0, x).c_str(), 0, kLargestImageSide);
        height = WholeNumberIn(pair.substr(x + 1).c_str(), 0, kLargestImageSide);
    } else {
        width = WholeNumberIn(v[0], 0, kLargestImageSide);
        height = WholeNumberIn(v[1], 0, kLargestImageSide);
    }
    if (!width || !height)
        return false;
    o.imageWidth = *width;
    o.imageHeight = *height;
    return true;
}

using Type = encoder::OutputType;

const OptionRule kRules[] = {
    {{"-PELLIX_IMAGES", nullptr}, 1, "", SetPellixImages, {}, ""},
    {{"-FR", "-fr"},
     1,
     "a whole number from " + std::to_string(kLowestFrameRate) + " to " + std::to_string(kHighestFrameRate)
         + " (frames per second)",
     SetFrameRate,
     {Type::Avi, Type::Mp4, Type::Wmv, Type::WebP, Type::Apng, Type::Fallback},
     "it plays at " + std::to_string(encoder::kGifSeriesRate)
         + " frames per second times 1/-SF: use -SF to set its speed, -SF 2.5 for 10 frames per second"},
    {{"-SF", "-sf"},
     1,
     "a number above 0 (the time factor)",
     SetScaleFactor,
     {Type::Gif, Type::WebP, Type::Apng, Type::Fallback},
     "it plays at -FR frames per second: use -FR to set its speed"},
    {{"-IMG_DIM", "-img-dim"},
     2,
     "two whole numbers from 0 to " + std::to_string(kLargestImageSide)
         + " (width and height, as W H or WxH; 0 keeps the frames' own size)",
     SetImageSize,
     {Type::Mp4},
     "it keeps the frames' own size: -IMG_DIM sizes an MP4 only, so scale the frames to change it"},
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

// How many values the option takes here: a size given as one "640x480" is one.
int ValuesTaken(const OptionRule& rule, const char* next)
{
    return rule.set == SetImageSize && next && IsSizePair(next) ? 1 : rule.values;
}

// `count` arguments from `from` on, joined by blanks: an option and its values "-IMG_DIM 640 480".
std::string Joined(const char* const* argv, int from, int count)
{
    std::string joined = argv[from];
    for (int k = 1; k < count; ++k)
        joined += std::string(" ") + argv[from + k];
    return joined;
}

// Keeps the last occurrence of each option, at the place of its first.
void NoteGiven(std::vector<Options::Given>& given, const OptionRule& rule, std::string asGiven)
{
    for (Options::Given& earlier : given) {
        if (earlier.option == rule.names[0]) {
            earlier.asGiven = std::move(asGiven);
            return;
        }
    }
    given.push_back({rule.names[0], std::move(asGiven)});
}

// Each run of neighbouring arguments from the fourth on that nothing took.
std::vector<std::string> UnusedRuns(const char* const* argv, const std::vector<bool>& used)
{
    std::vector<std::string> runs;
    for (std::size_t i = 4; i < used.size(); ++i) {
        if (used[i])
            continue;
        if (i > 4 && !used[i - 1])
            runs.back() += std::string(" ") + argv[i];
        else
            runs.push_back(argv[i]);
    }
    return runs;
}

const OptionRule* RuleNamed(const std::string& option)
{
    for (const OptionRule& rule : kRules) {
        if (option == rule.names[0])
            return &rule;
    }
    return nullptr;
}

// "a GIF", "an MP4", "a .mkv output", "an output without an extension".
std::string OutputTypeName(encoder::OutputType type, const std::string& extension)
{
    switch (type) {
    case Type::Gif: return "a GIF";
    case Type::Avi: return "an AVI";
    case Type::Mp4: return "an MP4";
    case Type::Wmv: return "a WMV";
    case Type::WebP: return "a WebP";
    case Type::Apng: return "an APNG";
    case Type::Fallback: break;
    }
    return extension.empty() ? "an output without an extension" : "a ." + extension + " output";
}

} // namespace

std::vector<std::string> IgnoredOptionTexts(const Options& options)
{
    const std::string extension = pxGlobals::GetFileExtn(options.outputFile.toStdString());
    const encoder::OutputType type = encoder::OutputTypeForExtension(extension);
    std::vector<std::string> texts;
    for (const Options::Given& given : options.given) {
        const OptionRule* rule = RuleNamed(given.option);
        if (!rule || rule->readBy.empty() || std::count(rule->readBy.begin(), rule->readBy.end(), type) > 0)
            continue;
        texts.push_back(given.asGiven + " has no effect on " + OutputTypeName(type, extension) + " (" + rule->instead
                        + ")");
    }
    return texts;
}

std::string UnusedArgumentsText(const std::string& arguments) { return "ignored: " + arguments; }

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

bool IsSizePair(const char* text)
{
    const char* x = text;
    while (std::isdigit(static_cast<unsigned char>(*x)))
        ++x;
    if (x == text || (*x != 'x' && *x != 'X'))
        return false;
    const char* height = x + 1;
    const char* end = height;
    while (std::isdigit(static_cast<unsigned char>(*end)))
        ++end;
    return end != height && *end == '\0';
}

std::string BadValueText(const BadValue& bad) { return bad.option + " " + bad.value + " is not " + bad.range; }

std::string ParseProblemText(const Parsed& parsed)
{
    if (const auto* missing = std::get_if<MissingValue>(&parsed))
        return "option " + missing->option + " is missing its value" + (missing->values > 1 ? "s" : "");
    if (const auto* bad = std::get_if<BadValue>(&parsed))
        return BadValueText(*bad);
    return std::string();
}

Parsed ParseArguments(int argc, const char* const* argv)
{
    Options options;
    options.workFolder = QString::fromUtf8(argv[1]);
    options.inputFolder = QString::fromUtf8(argv[2]);
    options.outputFile = argc > 3 ? QString::fromUtf8(argv[3]) : QString();
    std::optional<BadValue> firstBad;
    std::vector<bool> used(static_cast<std::size_t>(std::max(argc, 0)), false);
    for (int i = 4; i < argc; ++i) {
        for (const OptionRule& rule : kRules) {
            const char* name = NameIn(argv[i], rule);
            if (!name)
                continue;
            const int values = ValuesTaken(rule, i + 1 < argc ? argv[i + 1] : nullptr);
            if (i + values >= argc)
                return MissingValue{name, rule.values};
            std::fill(used.begin() + i, used.begin() + i + values + 1, true);
            NoteGiven(options.given, rule, Joined(argv, i, values + 1));
            if (!rule.set(options, argv + i + 1, values) && !firstBad)
                firstBad = BadValue{name, Joined(argv, i + 1, values), rule.range};
        }
    }
    if (firstBad)
        return *firstBad;
    options.unused = UnusedRuns(argv, used);
    return options;
}

bool NamesAFolder(const char* path)
{
    struct stat status {};
    return ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

Request Parse(int argc, const char* const* argv, bool (*namesAFolder)(const char* path))
{
    Request request;
    if (argc < 2)
        return request;
    const std::string only = argc == 2 ? argv[1] : std::string();
    request.kind = argc > 2                ? console::ConsoleRequest::Run
        : only == "--help" || only == "-h" ? console::ConsoleRequest::Help
        : only == "--version"              ? console::ConsoleRequest::Version
                                           : console::ConsoleRequest::Run;
    if (request.kind != console::ConsoleRequest::Run)
        return request;
    request.arguments.assign(argv, argv + argc);
    request.workFolderText = argv[1];
    request.paths = PathArguments(argc, argv);
    request.help = console::HelpAskedFor(argv[1], namesAFolder(argv[1]));
    if (argc > 2)
        request.job = ParseArguments(argc, argv);
    return request;
}

} // namespace commandline
