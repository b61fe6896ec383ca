// bench_run [-n RUNS] [-w WARMUPS] GROUP [--- GROUP ...]
//
// GROUP:  [--name NAME] [--before SHELL] [--after SHELL] [--stdout FILE] -- PROGRAM [ARG...]
//
// Runs every group's command RUNS times (after WARMUPS untimed runs). The
// groups take turns within each round, and the group that goes first rotates
// from round to round, so that a slow drift of the machine (other work
// starting or ending) falls on all of them alike.
//
// Each command is started directly (no shell) with standard input from
// /dev/null and its output sent to /dev/null, or both output streams to FILE
// with --stdout. The wall time covers fork to reaped exit. The peak resident
// memory is ru_maxrss of wait4, which covers the command and every descendant
// it waited for; the CPU time (user + system) covers the same processes.
// --before and --after are shell commands run around each run
// (untimed); a failing --after, a command that could not be started, a
// command killed by a signal, or an exit status other than the one given with
// --status (any, when not given) counts the run as failed.
//
// One line per group is printed:
//   name=NAME runs=R failed=F median_s=... min_s=... max_s=... cpu_s=... rss_kb=... rss_max_kb=... times=t1,t2,...
// where cpu_s is the median CPU time and rss_kb the median of the runs' peak
// resident memory.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

struct Group {
    std::string name;
    std::string before;
    std::string after;
    std::string output = "/dev/null";
    int expectedStatus = -1; // -1: any exit status is fine
    std::vector<std::string> argv;
    std::vector<double> seconds;
    std::vector<long> peakKb;
    std::vector<double> cpuSeconds;
    int failed = 0;
};

[[noreturn]] void Usage(const char* problem)
{
    std::fprintf(stderr, "bench_run: %s\n", problem);
    std::fprintf(stderr,
                 "usage: bench_run [-n RUNS] [-w WARMUPS] [--name NAME] [--before SH] [--after SH] [--stdout FILE]\n"
                 "                 [--status CODE] -- PROGRAM [ARG...] [--- GROUP...]\n");
    std::exit(2);
}

int ParseCount(const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 100000)
        Usage("bad number");
    return static_cast<int>(value);
}

double Now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

bool RunShell(const std::string& command)
{
    if (command.empty())
        return true;
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs the group's command once; returns false when the run failed.
bool RunOnce(Group& group, bool record)
{
    if (!RunShell(group.before)) {
        std::fprintf(stderr, "bench_run: %s: --before failed\n", group.name.c_str());
        ++group.failed;
        return false;
    }

    std::vector<char*> argv;
    for (std::string& arg : group.argv)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::fflush(nullptr);
    const double start = Now();
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("bench_run: fork");
        std::exit(1);
    }
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(group.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0)
            ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::close(in);
        ::close(out);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("bench_run: wait4");
            std::exit(1);
        }
    }
    const double elapsed = Now() - start;

    bool ok = true;
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "bench_run: %s: killed by signal %d\n", group.name.c_str(), WTERMSIG(status));
        ok = false;
    } else if (WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127)) {
        std::fprintf(stderr, "bench_run: %s: could not start %s\n", group.name.c_str(), argv[0]);
        ok = false;
    } else if (group.expectedStatus >= 0 && WEXITSTATUS(status) != group.expectedStatus) {
        std::fprintf(stderr, "bench_run: %s: exit status %d, expected %d\n", group.name.c_str(), WEXITSTATUS(status),
                     group.expectedStatus);
        ok = false;
    }
    if (!RunShell(group.after)) {
        std::fprintf(stderr, "bench_run: %s: --after check failed\n", group.name.c_str());
        ok = false;
    }
    if (!ok)
        ++group.failed;
    if (record) {
        group.seconds.push_back(elapsed);
        group.peakKb.push_back(usage.ru_maxrss);
        group.cpuSeconds.push_back(static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                                   + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6);
    }
    return ok;
}

template <typename T> T Median(std::vector<T> values)
{
    if (values.empty())
        return T();
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    if (values.size() % 2 == 1)
        return values[mid];
    return (values[mid - 1] + values[mid]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    int warmups = 1;
    std::vector<Group> groups(1);

    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-n" && i + 1 < argc)
            runs = ParseCount(argv[++i]);
        else if (arg == "-w" && i + 1 < argc)
            warmups = ParseCount(argv[++i]);
        else
            break;
    }
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        Group& group = groups.back();
        const bool hasValue = i + 1 < argc;
        if (arg == "--name" && hasValue)
            group.name = argv[++i];
        else if (arg == "--before" && hasValue)
            group.before = argv[++i];
        else if (arg == "--after" && hasValue)
            group.after = argv[++i];
        else if (arg == "--stdout" && hasValue)
            group.output = argv[++i];
        else if (arg == "--status" && hasValue)
            group.expectedStatus = ParseCount(argv[++i]);
        else if (arg == "--") {
            for (++i; i < argc && std::strcmp(argv[i], "---") != 0; ++i)
                group.argv.push_back(argv[i]);
            if (group.argv.empty())
                Usage("no command after --");
            if (group.name.empty())
                group.name = "cmd" + std::to_string(groups.size());
            if (i < argc)
                groups.emplace_back();
        } else
            Usage(("unexpected argument: " + arg).c_str());
    }
    if (groups.back().argv.empty())
        Usage("every group needs a command after --");
    if (runs < 1)
        Usage("at least one run is needed");

    const size_t count = groups.size();
    for (int w = 0; w < warmups; ++w) {
        for (Group& group : groups)
            RunOnce(group, false);
    }
    for (int r = 0; r < runs; ++r) {
        for (size_t k = 0; k < count; ++k)
            RunOnce(groups[(static_cast<size_t>(r) + k) % count], true);
    }

    int anyFailed = 0;
    for (const Group& group : groups) {
        const auto [lo, hi] = std::minmax_element(group.seconds.begin(), group.seconds.end());
        std::printf("name=%s runs=%zu failed=%d median_s=%.6f min_s=%.6f max_s=%.6f cpu_s=%.6f rss_kb=%ld "
                    "rss_max_kb=%ld times=",
                    group.name.c_str(), group.seconds.size(), group.failed, Median(group.seconds), *lo, *hi,
                    Median(group.cpuSeconds), Median(group.peakKb),
                    *std::max_element(group.peakKb.begin(), group.peakKb.end()));
        for (size_t k = 0; k < group.seconds.size(); ++k)
            std::printf("%s%.4f", k ? "," : "", group.seconds[k]);
        std::printf("\n");
        anyFailed |= group.failed != 0;
    }
    return anyFailed ? 1 : 0;
}
