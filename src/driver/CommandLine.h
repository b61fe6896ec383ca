#pragma once

#include <QString>

#include <string>
#include <variant>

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

} // namespace commandline
