#pragma once

#include "movie/EncoderSettings.h"

#include <QString>

// What one movie job is to do, resolved: the command line's settings with
// the defaults applied (the only defaults there are), and what the driver
// found of the job's surroundings.
struct JobSpec {
    QString workFolder;  // the run log, the captures, the staged frames and the palette go here
    QString inputFolder; // the folder of the still images
    QString outputFile;  // the movie to write; its extension selects the output type; empty without one
    int frameRate = encoder::kDefaultFrameRate;
    float scaleFactor = encoder::kDefaultScaleFactor;
    int imageWidth = encoder::kDefaultWidth;
    int imageHeight = encoder::kDefaultHeight;
    bool pellixImages = false; // written by the product's viewer into the working folder: nothing is staged
    QString logFile;           // the run log, which the movie must never overwrite
    encoder::Settings surroundings;
};
