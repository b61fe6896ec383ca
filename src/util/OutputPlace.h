#pragma once

#include <QString>

// A movie is written in a private folder beside its place and moved there
// only once it is whole, so that the output path holds a finished movie or
// nothing new, a run never mistakes another run's file for its own, and no
// other user can make the encoder write anywhere else.
namespace outputplace {

// What marks the tool's private folders: ".NAME.pellix-XXXXXX".
constexpr const char* kMarker = ".pellix-";

// The private folder beside `output` a run makes its movie in, for the unique
// part: the output's folder part as given, then a hidden name made of the
// output's file name, the marker and the unique part. "out/anim.gif" with
// "Ab12cD" gives "out/.anim.gif.pellix-Ab12cD".
QString PrivateFolderFor(const QString& output, const QString& unique);

// The output's file name, which the movie carries in the private folder too:
// the encoder chooses the container by its extension.
QString FileNameOf(const QString& output);

// True when anything at all stands at the path: a file, a folder, a link
// (even one that leads nowhere).
bool Taken(const QString& path);

// How the finished movie takes the output's place.
enum class Replacing { Allowed, Refused };

struct Move {
    enum class Result { Moved, OutputExists, Failed } result = Result::Failed;
    QString reason; // Failed only: the system's reason
};

// The private folder of one run: made beside the output with mode 0700 under
// a name nobody held (mkdtemp), and held open. Whoever else may write in the
// output's folder could still rename it and put a folder of their own under
// its name, so the movie is reached only through the open folder: the
// encoder is handed "/proc/self/fd/N/NAME", which it inherits, and the movie
// is flushed, moved and removed relative to the open folder.
class PrivateFolder {
public:
    // Makes the folder beside `output`; error() says why when it could not.
    static PrivateFolder Make(const QString& output);

    PrivateFolder() = default;
    ~PrivateFolder();
    PrivateFolder(PrivateFolder&& other) noexcept;
    PrivateFolder& operator=(PrivateFolder&& other) noexcept;
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    const QString& error() const { return m_error; }
    // The folder's path as made, and the movie's path in it, for messages.
    const QString& folder() const { return m_folder; }
    QString moviePath() const { return m_folder + "/" + m_name; }
    // The movie's path through the open folder, for the encoder (which
    // inherits the folder) and the tool's own checks.
    QString encoderPath() const;

    // Moves the movie to the output path in one step, once its data is on the
    // disk. Allowed replaces a file there; Refused never does: a file that
    // appeared there in the meantime stays, and the result says so.
    Move MoveIntoPlace(const QString& output, Replacing replacing) const;

    // Removes the movie, if it is still there, and the folder, if it is still
    // this one; closes it. Empty, or the system's reason something stays.
    QString Remove();

private:
    int m_fd = -1;
    QString m_folder;
    QString m_name;
    QString m_error;
};

// A file system that cannot rename without replacing (renameat2 answers with
// one of these) still makes a second name in one step: link, then unlink.
bool NoReplaceUnsupported(int error);

} // namespace outputplace
