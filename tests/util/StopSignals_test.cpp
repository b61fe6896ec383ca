/*
 * Checks that stop signals are caught, that the first one is kept, and that a process can still
 * end by it. Cases that raise signals fork a child, which installs the handling, signals itself
 * and answers with 0 or the number of the failed check.
 */
#include "util/StopSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Signal dispositions belong to the whole process: each case runs in a child
// of its own, which answers with its exit code or its end by a signal.
int StatusOfChild(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    // _exit ends the child at once, without exit handlers or a second flush of buffers copied from
    // the parent.
    if (child == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

int ExitCodeOf(const std::function<int()>& body)
{
    const int status = StatusOfChild(body);
    // A death by signal maps to 100 plus its number, so SIGTERM (15) gives 115 and cannot be
    // confused with the checks' 0, 1 and 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(StopSignals, TheFirstStopSignalIsKeptAndTheProcessGoesOn)
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(stopsignals::NameOf(signal));
        EXPECT_EQ(ExitCodeOf([signal] {
                      stopsignals::Install();
                      if (stopsignals::Received() != 0)
                          return 1;
                      ::raise(signal);
                      const int first = stopsignals::Received();
                      ::raise(signal == SIGTERM ? SIGINT : SIGTERM); // a second one changes nothing
                      return first == signal && stopsignals::Received() == signal ? 0 : 2;
                  }),
                  0);
    }
}

TEST(StopSignals, ASignalIgnoredAtTheStartStaysIgnored)
{
    EXPECT_EQ(ExitCodeOf([] {
                  ::signal(SIGINT, SIG_IGN);
                  stopsignals::Install();
                  ::raise(SIGINT);
                  if (stopsignals::Received() != 0)
                      return 1;
                  ::raise(SIGHUP);
                  // SIGHUP was not ignored, so it must still be caught.
                  return stopsignals::Received() == SIGHUP ? 0 : 2;
              }),
              0);
}

TEST(StopSignals, TheProcessEndsByTheSignalThatStoppedIt)
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(stopsignals::NameOf(signal));
        // The return type is spelled out because the body has no return statement: EndBy does not
        // come back.
        const int status = StatusOfChild([signal]() -> int {
            stopsignals::Install();
            ::raise(signal);
            stopsignals::EndBy(stopsignals::Received());
        });
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal);
    }
}

TEST(StopSignals, Names)
{
    EXPECT_STREQ(stopsignals::NameOf(SIGINT), "SIGINT");
    EXPECT_STREQ(stopsignals::NameOf(SIGTERM), "SIGTERM");
    EXPECT_STREQ(stopsignals::NameOf(SIGHUP), "SIGHUP");
    EXPECT_STREQ(stopsignals::NameOf(SIGQUIT), "SIGQUIT");
}

} // namespace
