/*
 * Holds the fixed texts of the tool and the small decisions around them: what to print for a
 * request that starts no run, whether the first argument asks for a short help text, and which
 * status a run ends with. The functions keep no state between calls; the version text comes from
 * g_sVersion. The driver calls AnswerRequest first and ends with status 0 when it returns true.
 * HelpAskedFor only names a help text and leaves the printing to the driver, which calls
 * RunExitStatus once the run is over.
 */
#include "driver/Usage.h"

#include "driver/AppVersion.h"

#include <cstdio>
#include <cstring>

namespace console {

bool AnswerRequest(ConsoleRequest request)
{
    switch (request) {
    // The usage text ends with its own line feed, so it goes through fputs, which adds none; the
    // version line has none, and puts supplies it.
    case ConsoleRequest::Usage: std::fputs(UsageText(), stderr); return true;
    case ConsoleRequest::Help: std::fputs(UsageText(), stdout); return true;
    case ConsoleRequest::Version: std::puts(VersionLine().c_str()); return true;
    case ConsoleRequest::Run: break;
    }
    return false;
}

int RunExitStatus(bool movieMade, const char* statusSwitch)
{
    // The null test has to come first, since strcmp must not be given null. The match is exact:
    // "Always-1" leaves the status to the outcome.
    const bool alwaysOne = statusSwitch && std::strcmp(statusSwitch, "always-1") == 0;
    return movieMade && !alwaysOne ? 0 : 1;
}

const char* UsageText()
{
    // In a raw literal every blank and line break is printed as typed, so the columns are aligned
    // here by hand.
    return R"(Usage: PellixAnimationConsole WORKDIR IMAGEDIR OUTPUT [options]
       PellixAnimationConsole --help | -h | --version

Turns the numbered still images of IMAGEDIR into one animation, OUTPUT, with
the encoder ffmpeg.

Arguments:
  WORKDIR   an existing working folder: the run log, the encoder's capture
            files and the temporary frame copies go here
  IMAGEDIR  the folder of the still images (png, jpg, jpeg, bmp, gif, tif, tiff)
  OUTPUT    the animation to write; its extension selects the output type

Options, after the three arguments (any other argument, and an option the
output type does not read, is named on standard error and the run goes on):
  -FR, -fr RATE           frames per second of every type but GIF; no effect
                          on a GIF (default 16)
  -SF, -sf FACTOR         time factor of GIF and other types: every time stamp
                          is multiplied by it (default 1.0); 2.5 and 2,5 are
                          the same number in every locale; 0.5 or more for
                          a GIF, which shows at most 50 frames per second
  -IMG_DIM, -img-dim W H  frame size of MP4, odd values raised to even
                          (default 800 600)
  -PELLIX_IMAGES FLAG     not 0: the frames are WORKDIR/_pltImgTemp_N.ext,
                          written by the Pellix viewer (default 0)

Output types, by the extension of OUTPUT:
  gif    animated GIF with a palette made from every image; it plays at
         25 frames per second times 1/FACTOR (-SF 2.5: 10 frames per second,
         each frame 0.1 s); RATE has no effect
  avi    MS-MPEG4 v3 in AVI, at RATE
  mp4    H.264 at RATE, sized by -IMG_DIM
  wmv    MS-MPEG4 v3 in WMV, at RATE
  other  the container ffmpeg chooses for the extension, at RATE times 1/FACTOR

Files in WORKDIR:
  PellixMovieConsole_Log.txt  the run log; every run appends to it
  StdErrorFile_Movie.txt      what ffmpeg wrote to standard error and to
  StdOutputFile_Movie.txt     standard output in its last run

Exit status: 0 when the animation was made ("Animation created
successfully!!!"), 1 when not ("Failed to create AVI", or a help text asked
for by /gif or /avi); 0 for --help, -h, --version and no arguments. A run
stopped by a signal ends by it. PELLIX_EXIT_STATUS=always-1: 1 after every
run with arguments, whatever the outcome, as before version 3.0.225.0.

WORKDIR, IMAGEDIR, OUTPUT and the names of the images must be valid UTF-8:
others make the run fail before anything is staged (convmv renames files).

A first argument containing /gif or /avi prints a short help instead.
Environment: PELLIX_DIR, PELLIX_ENCODER_TIMEOUT, PELLIX_EXIT_STATUS.
More: man PellixAnimationConsole
)";
}

std::string VersionLine() { return std::string("PellixAnimationConsole ") + g_sVersion; }

HelpText HelpAskedFor(const std::string& firstArgument, bool namesAFolder)
{
    const bool exactly = firstArgument == "/gif" || firstArgument == "/avi";
    // An existing folder /home/ann/gif-frames contains "/gif" and still counts as a working
    // folder; when no such folder exists, the same text asks for the GIF help.
    if (namesAFolder && !exactly)
        return HelpText::None;
    // "/gif" is looked for first, so "/avi/gif" gives Gif. Case matters: "/GIF" gives None.
    if (firstArgument.find("/gif") != std::string::npos)
        return HelpText::Gif;
    if (firstArgument.find("/avi") != std::string::npos)
        return HelpText::Avi;
    return HelpText::None;
}

} // namespace console
