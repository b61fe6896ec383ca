#pragma once

#include <QString>

// The sweep of a working folder: removes the leftover temporary images of
// this and earlier runs, whose names carry the marker "pltImg" (any case),
// unless they end in one of the ordinary image extensions jpg, tif, bmp, png
// or gif. Logs its start and end; always returns true.
bool CleanTrails(QString folder);

// True for a name the sweep removes when it names a plain file: it carries the
// temporary-image marker and none of the ordinary image extensions.
bool IsSweptName(const QString& name);
