#pragma once

#include <string>

namespace console {

// What a command line asks for before any job is considered.
enum class ConsoleRequest {
    Usage,   // no arguments: the usage on standard error, exit status 0
    Help,    // --help or -h alone: the usage on standard output, exit status 0
    Version, // --version alone: the version line on standard output, exit status 0
    Run,     // anything else: the run with its log, exit status 0 when it made the movie, else 1
};

// Prints what a usage, help or version request asks for and returns true;
// returns false for a run, printing nothing.
bool AnswerRequest(ConsoleRequest request);

// The exit status of a run with arguments: 0 when it made the movie, 1 when
// not. The switch (PELLIX_EXIT_STATUS) "always-1" keeps the status of earlier
// versions, 1 whatever the outcome; any other value, or none, is ignored.
int RunExitStatus(bool movieMade, const char* statusSwitch);

// The usage text, ending with a line feed.
const char* UsageText();

// "PellixAnimationConsole " and the version, without a line feed.
std::string VersionLine();

// The help texts of the original tool, asked for by "/gif" or "/avi" in the
// first argument. A first argument that names an existing folder is a working
// folder all the same, unless it is exactly "/gif" or "/avi".
enum class HelpText { None, Gif, Avi };
HelpText HelpAskedFor(const std::string& firstArgument, bool namesAFolder);

} // namespace console
