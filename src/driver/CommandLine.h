#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <variant>
#include <vector>

// The command line as values: what the job is to do, read from the arguments
// without logging or touching any global.
namespace commandline {

// The job's settings, starting from the job's own defaults.
struct Options {
    QString inputFolder;
    QString outputFile; // empty without a third argument
    int frameRate = 16;
    float scaleFactor = 1.0f;
    int imageWidth = 800;
    int imageHeight = 600;
    bool pellixImages = false;
};

// An option given without its value or values: its name as the argument
// spelled it ("-SF" or "-sf"), and how many values it takes.
struct MissingValue {
    std::string option;
    int values = 1;
};

// The vector as main received it, after the application object took its own
// options: program, working folder, image folder, output file, options. An
// argument from the fourth on selects every option one of whose names it
// contains (case-sensitively); values are tested for option names too, and
// the last occurrence of an option wins.
std::variant<Options, MissingValue> ParseArguments(int argc, const char* const* argv);

// A number as C's strtod reads it in the C locale, whatever the process's
// locale, with a comma taken for the decimal point: "2.5" and "2,5" are both
// two and a half.
struct NumberText {
    double value = 0.0;    // what the front of the text reads; 0 without digits
    bool isNumber = false; // the whole text is the number (blanks before it allowed)
};
NumberText ReadDecimal(const char* text);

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

} // namespace commandline
