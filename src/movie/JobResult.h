#pragma once

#include <QString>

#include <utility>
#include <variant>

// How a step of the movie job ends: with its value, or with the one reason
// the job fails. Every step says "failed" this one way.
namespace moviejob {

// What went wrong, by kind: each kind is a way a job can fail, and the tests
// drive the job into each.
enum class FailureKind {
    Setting,       // a setting the output cannot take (a GIF's time factor, a number field in a name)
    ImageNames,    // image names that are not valid UTF-8
    NoFrames,      // no frames found, or no image folder
    Frames,        // frames the output cannot take as they are (formats mixed, an output that is a frame)
    OutputExists,  // a type that never replaces finds a file at the output path
    Staging,       // a frame could not be staged
    ProductFrames, // product-made frames that are not the files the pattern names
    NoEncoder,     // ffmpeg neither beside the tool nor under PELLIX_DIR
    NoPlace,       // no private folder beside the output
    OwnFile,       // something that is not a regular file under a name the job writes (the palette)
    Capture,       // a capture file could not be opened, so the encoder was not run
    Encoder,       // an encoder run failed
    Movie,         // the movie a run wrote is not whole (its count, its frames' flags)
    Frame,         // a frame the encoder drew from part of its data is damaged
    Move,          // the proven movie could not take the output's place
    Stopped,       // a stop signal came
    Exception,     // an exception reached the encoder's location or runner
};

struct Failure {
    FailureKind kind;
    QString text; // what the user is told; the log has its own lines
};

// A value, or the failure that took its place.
template <typename T> class Result {
public:
    Result(T value)
        : m_state(std::move(value))
    {
    }
    Result(Failure failure)
        : m_state(std::move(failure))
    {
    }

    bool ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return ok(); }
    T& operator*() { return std::get<T>(m_state); }
    const T& operator*() const { return std::get<T>(m_state); }
    T* operator->() { return &std::get<T>(m_state); }
    const Failure& failure() const { return std::get<Failure>(m_state); }

private:
    std::variant<T, Failure> m_state;
};

// The value of a step that gives none.
struct Done {};
using Step = Result<Done>;

} // namespace moviejob
