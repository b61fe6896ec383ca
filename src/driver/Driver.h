#pragma once

#include "driver/AppVersion.h"
#include "driver/CommandLine.h"
#include "movie/p3dAviCreator.h"
#include "util/CleanTrails.h"
#include "util/FolderLock.h"

#include <QString>

#include <memory>
#include <string>

class QApplication;

// The driver's globals (the version's is in AppVersion.h): they carry the
// working folder, the product-images flag, the accepted image extensions and
// the one movie job.
extern const char* g_sPellixTempPath;
extern bool g_bPellixImages;
extern std::wstring sJpg, sJpeg, sGif, sPng, sTiff, sTif, sBmp;
extern p3dAviCreator AviCreator;

// The working folder (the first argument) as a QString; empty before it is known.
QString WorkingFolder();

// The whole run of the tool; main hands over to it.
int PellixMain(int& argc, char** argv);

// The job a command line asks for, run; true when it made the movie. The
// working folder's lock, taken by the caller, says whether the job may run.
bool CreateMovie(const commandline::Request& request, const fsutil::FolderLock& lock,
                 fsutil::FolderLock::State lockState);
// Reads the job's settings into the global job; false, saying why, when the
// arguments make none.
bool ParseCommandLineForAVI(const commandline::Parsed& parsed);
// The same from the vector, for callers that have only that: it is read once, by commandline::Parse.
bool CreateMovie(int argc, char** argv);
bool ParseCommandLineForAVI(int argc, char** argv);
void WriteAppVersionIntoLogFile();

// What the job needs of its surroundings, read once: the tool's own folder,
// PELLIX_DIR, ffprobe on the PATH and the encoder's time limit.
encoder::Settings ResolveEncoderSettings();

// Without a display, Qt's widgets application aborts: choose the offscreen
// platform unless the environment names one or a display is there.
void SelectHeadlessPlatformIfNeeded();

// The application object, on the offscreen platform when there is no display
// and without a word on standard error when there is no session.
std::unique_ptr<QApplication> CreateApplication(int& argc, char** argv);
