#pragma once

#include <QString>

#include <functional>
#include <optional>

// What a job starts from: the option values it takes when none are given,
// and what the driver finds of its surroundings once.
namespace encoder {

// The defaults of -FR, -SF and -IMG_DIM.
constexpr int kDefaultFrameRate = 16;
constexpr float kDefaultScaleFactor = 1.0f;
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;

// The encoder's time limit in milliseconds from the text of PELLIX_ENCODER_TIMEOUT
// (whole seconds; "0" means no limit, given as -1). Unset or invalid text gives the
// default; `valid` tells the caller whether to say so.
constexpr int kDefaultTimeoutSeconds = 30;
int EncoderTimeoutMs(const char* text, bool* valid);

// What the job needs to know of its surroundings, found once by the driver.
struct Settings {
    QString toolFolder;                          // the folder of the tool's own executable file, links followed
    std::optional<QString> pellixDir;            // PELLIX_DIR, when set
    QString probeOnPath;                         // ffprobe as the PATH finds it; empty: not there
    int limitMs = kDefaultTimeoutSeconds * 1000; // no progress for this long stops the encoder; -1: never
    bool limitValid = true;                      // false: the setting was unusable and the default holds
    std::function<int()> stopSignal;             // the signal that asked the run to stop, or 0; unset: never
};

} // namespace encoder
