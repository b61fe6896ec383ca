#pragma once

#include "driver/Usage.h"
#include "movie/EncoderCommand.h"
#include "movie/EncoderSettings.h"
#include "movie/JobSpec.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <variant>
#include <vector>

// The command line as values: what the job is to do, read from the arguments
// without logging or touching any global.
namespace commandline {

// The job's settings as the command line gives them, starting from the job's
// own defaults, and what of the command line the job will not use.
struct Options : JobSpec {
    // The last occurrence of each option given, in the order they first
    // appear: which option, and the argument and its values as given
    // ("-FRAMES 10").
    struct Given {
        std::string option; // the option's first name: "-FR", "-SF", "-IMG_DIM", "-PELLIX_IMAGES"
        std::string asGiven;
    };
    std::vector<Given> given;
    // The arguments from the fourth on that no option took, as a name or a
    // value, each run of neighbours as one text: "-fps 10".
    std::vector<std::string> unused;
};

// An option given without its value or values: its name as the argument
// spelled it ("-SF" or "-sf"), and how many values it takes.
struct MissingValue {
    std::string option;
    int values = 1;
};

// An option given a value it cannot take: its name as the argument spelled
// it, the value or values as given, and what it takes.
struct BadValue {
    std::string option;
    std::string value;
    std::string range;
};
// "-FR 0 is not a whole number from 1 to 1000 (frames per second)"
std::string BadValueText(const BadValue& bad);

// The ranges checked before anything is staged. A frame rate of 0 or below
// cannot make a movie; 0 as a side keeps the frames' own size.
constexpr int kLowestFrameRate = 1;
constexpr int kHighestFrameRate = 1000;
constexpr int kLargestImageSide = 16384;

// A size written as one argument, "640x480" (or "640X480").
bool IsSizePair(const char* text);

// The vector as main received it, after the application object took its own
// options: program, working folder, image folder, output file, options. An
// argument from the fourth on selects every option one of whose names it
// contains (case-sensitively); values are tested for option names too, and
// the last occurrence of an option wins. Values are checked as they are read:
// -FR a whole number from 1 to 1000, -SF a number above 0, -IMG_DIM two whole
// numbers from 0 to 16384 (two arguments, or one "640x480"). An option
// without its values is told first; otherwise the first value an option
// cannot take, in the order of the arguments.
using Parsed = std::variant<Options, MissingValue, BadValue>;
Parsed ParseArguments(int argc, const char* const* argv);

// Why the arguments make no job ("option -FR is missing its value", or the
// bad value's text); empty when they hold options.
std::string ParseProblemText(const Parsed& parsed);

// One line for each option given that the output type does not read, saying
// what to use instead: "-FR 30 has no effect on a GIF (...)". The option
// table says which types read each option.
std::vector<std::string> IgnoredOptionTexts(const Options& options);

// A run of arguments no option took, as the warning names it: "ignored: -fps 10".
std::string UnusedArgumentsText(const std::string& arguments);

// A path given on the command line: which one ("working folder", "image
// folder", "output") and its bytes.
struct PathArgument {
    const char* role;
    QByteArray bytes;
};

// The working folder, image folder and output of the vector, those given.
std::vector<PathArgument> PathArguments(int argc, const char* const* argv);

// Names every path whose bytes do not come back from the tool's text for it
// (they are not valid UTF-8): such a path would name another file or none.
// Empty when every path comes back whole.
QString UnreadablePathsText(const std::vector<PathArgument>& paths);

// True when the path names an existing folder (links followed).
bool NamesAFolder(const char* path);

// What one start of the tool asks for, read once from the vector as the
// application object left it: nothing else reads the vector. --help, -h and
// --version count only as the one argument; with anything beside them they
// are ordinary arguments.
struct Request {
    console::ConsoleRequest kind = console::ConsoleRequest::Usage;
    // A run, from here on.
    std::vector<std::string> arguments;               // every argument as given, the program's path first
    const char* workFolderText = nullptr;             // the first argument's own text
    std::vector<PathArgument> paths;                  // the working folder, image folder and output, those given
    console::HelpText help = console::HelpText::None; // a help text the first argument asks for
    // The job's settings, or why the arguments make none; none with nothing
    // after the working folder.
    std::optional<Parsed> job;

    // The working folder as text (UTF-8).
    QString workFolder() const { return QString::fromUtf8(workFolderText ? workFolderText : ""); }
};
Request Parse(int argc, const char* const* argv, bool (*namesAFolder)(const char* path) = NamesAFolder);

} // namespace commandline
