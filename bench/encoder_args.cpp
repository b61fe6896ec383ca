// encoder_args [--run N] TYPE [KEY=VALUE...]
//
// Prints the argument lists the tool hands the encoder for an output of TYPE
// (gif, avi, mp4, wmv, webp, apng, or any other extension), as the tool's
// plan composes them, so that the benchmark scripts run and expect exactly
// the tool's lists. Each argument ends with a NUL byte, each run with one
// more; --run N prints the N-th run only (from 1), without that one.
//
// Keys (defaults as the tool's):
//   pattern=PATH   the input pattern, as the encoder reads it
//   palette=PATH   where a GIF's palette goes
//   output=PATH    the file the encoder writes
//   rate=N         -FR          factor=F   -SF (a point or a comma)
//   size=WxH       -IMG_DIM     ext=EXT    the frames' extension (default: the pattern's)
//   first=WxH      the first frame's size as shown; without it, the lists without a fit
//   alpha=1        the first frame has alpha

#include "movie/EncoderCommand.h"
#include "util/ImageFormats.h"
#include "util/NumberText.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

[[noreturn]] void Refuse(const std::string& what)
{
    std::fprintf(stderr, "encoder_args: %s\n", what.c_str());
    std::exit(2);
}

int WholeNumber(const std::string& text, const std::string& key)
{
    numbertext::WholeNumberRules rules;
    rules.lowest = 0;
    rules.highest = 1 << 30;
    const std::optional<long long> value = numbertext::ReadWholeNumber(text, rules);
    if (!value)
        Refuse("bad " + key + ": " + text);
    return static_cast<int>(*value);
}

QSize SizeOf(const std::string& text, const std::string& key)
{
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        Refuse("bad " + key + " (WxH): " + text);
    return QSize(WholeNumber(text.substr(0, x), key), WholeNumber(text.substr(x + 1), key));
}

// Takes in one KEY=VALUE argument.
void Take(encoder::JobValues& values, const std::string& argument)
{
    const std::size_t equals = argument.find('=');
    const std::string key = argument.substr(0, equals);
    const std::string value = equals == std::string::npos ? std::string() : argument.substr(equals + 1);
    if (key == "pattern")
        values.pattern = QString::fromStdString(value);
    else if (key == "palette")
        values.paletteFile = QString::fromStdString(value);
    else if (key == "output")
        values.outputFile = QString::fromStdString(value);
    else if (key == "rate")
        values.frameRate = WholeNumber(value, key);
    else if (key == "factor") {
        const numbertext::Decimal factor = numbertext::ReadDecimal(value.c_str());
        if (!factor.isNumber || !(factor.value > 0))
            Refuse("bad factor: " + value);
        values.factor = static_cast<float>(factor.value);
    } else if (key == "size") {
        const QSize size = SizeOf(value, key);
        values.width = size.width();
        values.height = size.height();
    } else if (key == "ext")
        values.frameExtension = QString::fromStdString(value);
    else if (key == "first")
        values.firstFrameShown = SizeOf(value, key);
    else if (key == "alpha")
        values.firstFrameHasAlpha = value == "1";
    else
        Refuse("unknown key: " + argument);
}

// The arguments, each ending with a NUL; `endOfRun` adds the NUL that ends the run.
void Print(const QStringList& args, bool endOfRun)
{
    for (const QString& arg : args) {
        const std::string bytes = arg.toStdString();
        std::fwrite(bytes.c_str(), 1, bytes.size() + 1, stdout);
    }
    if (endOfRun)
        std::fputc('\0', stdout);
}

} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    int only = 0;
    if (argc > 2 && std::strcmp(argv[1], "--run") == 0) {
        only = WholeNumber(argv[2], "--run");
        first = 3;
    }
    if (argc <= first)
        Refuse("usage: encoder_args [--run N] TYPE [KEY=VALUE...]");
    const encoder::OutputType type = encoder::OutputTypeForExtension(argv[first]);
    encoder::JobValues values;
    for (int i = first + 1; i < argc; ++i)
        Take(values, argv[i]);
    if (values.frameExtension.isEmpty())
        values.frameExtension = imageformats::ExtensionOf(imageformats::FileNameOf(values.pattern)).toString();
    const encoder::Plan plan = encoder::PlanRuns(type, values);
    if (only > plan.runs.size())
        Refuse("an output of type " + std::string(argv[first]) + " has " + std::to_string(plan.runs.size())
               + " run(s)");
    for (int run = 1; run <= plan.runs.size(); ++run) {
        if (only == 0 || only == run)
            Print(plan.runs[run - 1].args, only == 0);
    }
    return 0;
}
