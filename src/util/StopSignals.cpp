/*
 * Turns stop signals into a number that ordinary code can poll. The handler raises a flag and
 * writes to a pipe, Received empties the pipe and remembers the first number, and EndBy finally
 * lets the signal take its default course. The pipe, the flag and the remembered number are shared
 * by the whole process.
 */
#include "util/StopSignals.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace stopsignals {

namespace {

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

int s_pipe[2] = {-1, -1};
int s_received = 0;
// Set by the handler, so that a look for a stop costs no system call until one came.
volatile std::sig_atomic_t s_pending = 0;

// Async-signal-safe: a flag, and one write of one byte, errno kept.
void NoteSignal(int signal)
{
    // Never reset: a look that falls between this line and the write finds the pipe empty, and the
    // next look reads it again.
    s_pending = 1;
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &number, 1);
    errno = savedErrno;
}

bool IgnoredAtStart(int signal)
{
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

} // namespace

HeldBack::HeldBack()
{
    sigset_t stops;
    sigemptyset(&stops);
    for (int signal : kStopSignals)
        sigaddset(&stops, signal);
    // Blocks for the calling thread only and keeps its former mask, so the destructor restores
    // exactly that, including signals blocked before.
    m_held = ::pthread_sigmask(SIG_BLOCK, &stops, &m_before) == 0;
}

HeldBack::~HeldBack()
{
    if (m_held)
        ::pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
}

void Install()
{
    // The pipe comes before the handlers, which write to it. Non-blocking ends keep the handler
    // from hanging on a full pipe and let the reading loop end on an empty one.
    if (s_pipe[0] >= 0 || ::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    for (int signal : kStopSignals) {
        if (IgnoredAtStart(signal))
            continue;
        struct sigaction action {};
        action.sa_handler = NoteSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

int Received()
{
    if (s_pipe[0] < 0 || !s_pending)
        return s_received;
    unsigned char numbers[16];
    ssize_t got;
    while ((got = ::read(s_pipe[0], numbers, sizeof numbers)) > 0) {
        if (s_received == 0)
            s_received = numbers[0];
    }
    return s_received;
}

const char* NameOf(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    default: return "another signal";
    }
}

void EndBy(int signal)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    // A signal still blocked would stay pending after raise, and the process would leave through
    // _Exit instead.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // Not reached for the stop signals, whose default action ends the process.
    std::_Exit(128 + signal);
}

} // namespace stopsignals
