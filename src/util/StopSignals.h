#pragma once

#include <csignal>

// The signals that ask a run to stop (SIGINT, SIGTERM, SIGHUP, SIGQUIT). The
// handler only writes the signal's number into a pipe; the run reads it at
// its own pace (between frames, at every look at the encoder), cleans up
// like a failed run, and then ends by the same signal.
namespace stopsignals {

// Installs the handler for each stop signal not ignored when the tool
// started (a background job's SIGINT stays ignored). Once per process.
void Install();

// The first stop signal received so far, or 0. A second signal changes
// nothing: the clean-up under way is not cut short.
int Received();

// "SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT"; "another signal" for any other.
const char* NameOf(int signal);

// Ends the process by the signal as its default action does, so that the
// parent sees it (a shell shows 130 for SIGINT, 143 for SIGTERM).
[[noreturn]] void EndBy(int signal);

// While an object of this class lives, the stop signals wait: something that
// must not outlive the process (the start-up's private folder) is made and
// removed again with no stop between. A signal that came meanwhile takes
// effect when the object goes.
class HeldBack {
public:
    HeldBack();
    ~HeldBack();
    HeldBack(const HeldBack&) = delete;
    HeldBack& operator=(const HeldBack&) = delete;

private:
    sigset_t m_before;
    bool m_held = false;
};

} // namespace stopsignals
