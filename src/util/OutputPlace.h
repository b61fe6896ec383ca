#pragma once

#include <QString>

// A movie is written under a temporary name beside its place and moved there
// only once it is whole, so that the output path holds a finished movie or
// nothing new, and a run never mistakes another run's file for its own.
namespace outputplace {

// What marks the tool's temporary movies: ".NAME.pellix-XXXXXX.EXT".
constexpr const char* kMarker = ".pellix-";
constexpr int kUniqueLength = 6;

// The temporary path beside `output` for the unique part: the output's folder
// part as given, then a hidden name made of the output's name without its
// extension, the marker, the unique part and the output's extension (the
// encoder chooses the container by it). "out/anim.gif" with "Ab12cD" gives
// "out/.anim.pellix-Ab12cD.gif".
QString TemporaryPathFor(const QString& output, const QString& unique);

// `length` letters and digits from the system's random source.
QString RandomUnique(int length = kUniqueLength);

// True when anything at all stands at the path: a file, a folder, a link
// (even one that leads nowhere).
bool Taken(const QString& path);

// The temporary file of one run, created empty beside the output (a name no
// other file had: never a link planted there), or why it could not be.
struct Reservation {
    QString path;
    QString error; // the system's reason; empty when the file was made
};
Reservation Reserve(const QString& output);

// How the finished movie takes the output's place.
enum class Replacing { Allowed, Refused };

struct Move {
    enum class Result { Moved, OutputExists, Failed } result = Result::Failed;
    QString reason; // Failed only: the system's reason
};

// Renames the temporary file to the output path in one step, once its data
// is on the disk. Allowed replaces a file there; Refused never does: a file
// that appeared there in the meantime stays, and the result says so.
Move MoveIntoPlace(const QString& temporary, const QString& output, Replacing replacing);

// A file system that cannot rename without replacing (renameat2 answers with
// one of these) still makes a second name in one step: link, then unlink.
bool NoReplaceUnsupported(int error);

} // namespace outputplace
