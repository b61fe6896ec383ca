#pragma once

#include "movie/EncoderSettings.h"

#include <QString>

// What one movie job is to do, resolved: the command line's settings with
// the defaults applied, and what the driver found of the job's surroundings.
struct JobSpec {
    QString workFolder;  // the run log, the captures, the staged frames and the palette go here
    QString imageFolder; // the folder of the still images
    QString output;      // the movie to write; its extension selects the output type
    int frameRate = encoder::kDefaultFrameRate;
    float scaleFactor = encoder::kDefaultScaleFactor;
    int width = encoder::kDefaultWidth;
    int height = encoder::kDefaultHeight;
    bool productFrames = false; // written by the product's viewer into the working folder: nothing is staged
    QString logFile;            // the run log, which the movie must never overwrite
    encoder::Settings surroundings;
};
