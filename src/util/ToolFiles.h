#pragma once

// The names of the files a run makes in its working folder and removes again:
// the sweep knows them by these names, and by nothing else.
namespace toolfiles {

// A staged frame: the prefix, a zero-padded number, ".", an image extension.
constexpr const char* kStagedPrefix = "_console_pltImgTemp_";
// The GIF palette of the first encoder run.
constexpr const char* kPaletteName = "_tlp_palette_.png";

} // namespace toolfiles
