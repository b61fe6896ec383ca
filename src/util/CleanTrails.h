#pragma once

#include <QString>

// The sweep of a working folder: removes what runs of the tool left there of
// their own files, and nothing else: staged frames
// ("_console_pltImgTemp_" + number + "." + an image extension, any letter
// case) and the GIF palette ("_tlp_palette_.png"), as plain files. Every other
// file stays, whatever its name holds. Logs its start and end; always returns
// true.
bool CleanTrails(QString folder);

// True for a name the sweep removes when it names a plain file.
bool IsSweptName(QStringView name);
