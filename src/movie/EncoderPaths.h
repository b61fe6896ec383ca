#pragma once

#include <QString>

// How paths are handed to the encoder so that it reads them as the paths they are.
namespace encoder {

// ffmpeg reads every "%" of an image path as a field: a literal one is written "%%".
QString EscapePercent(const QString& path);

// A relative path that begins with "-" would be read as an option, and one whose
// first segment holds ":" as a protocol: such a path is handed over as "./" + path.
QString AsEncoderPath(const QString& path);

// Whether ffmpeg writes an image path, and reads one given after "-i", as a
// pattern with the frame number in it: the path holds a number field ("%d",
// "%03d") and reads as a whole pattern the way ffmpeg reads one ("%%" a
// literal "%"). Any other "%" leaves the path as it stands.
bool HoldsNumberField(const QString& path);

} // namespace encoder
