#pragma once

#include <QString>

// Names the encoder reads frames by: the staged copies' names and the
// numbered input pattern that describes them.
namespace framenames {

constexpr const char* kStagedPrefix = "_console_pltImgTemp_";
constexpr const char* kProductPrefix = "_pltImgTemp_";

// The extension a frame keeps when staged: the source's own, case kept, but "tif" in any case becomes "tiff".
QString StagedExtension(const QString& sourcePath);

// workFolder + "/_console_pltImgTemp_" + number (1-based, zero-padded to the digits of count) + "." + extension.
QString StagedFramePath(const QString& workFolder, int number, int count, const QString& sourcePath);

// The printf-style pattern the encoder reads the frames through, derived from
// the first frame (extension) and the last frame (digit width) of the list in
// use. Literal "%" of the working folder are doubled, and a relative path the
// encoder would take for an option or a protocol gets "./" in front.
QString InputPattern(const QString& workFolder, bool productImages, const QString& firstFrame,
                     const QString& lastFrame);

} // namespace framenames
