// bench_mkfiles FOLDER PREFIX FIRST LAST WIDTH EXTENSION [BYTES]
//
// Creates FOLDER/PREFIX<n>.EXTENSION for n = FIRST..LAST, the number
// zero-padded to WIDTH digits (0: no padding). Files are empty unless BYTES
// is given; then each gets BYTES bytes of real data (written, not sparse),
// slightly different per file.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

long ParseNumber(const char* text, const char* what)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < 0) {
        std::fprintf(stderr, "bench_mkfiles: bad %s: %s\n", what, text);
        std::exit(2);
    }
    return value;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 7 && argc != 8) {
        std::fprintf(stderr, "usage: bench_mkfiles FOLDER PREFIX FIRST LAST WIDTH EXTENSION [BYTES]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string prefix = argv[2];
    const long first = ParseNumber(argv[3], "first number");
    const long last = ParseNumber(argv[4], "last number");
    const int width = static_cast<int>(ParseNumber(argv[5], "width"));
    const std::string extension = argv[6];
    const long bytes = argc == 8 ? ParseNumber(argv[7], "size") : 0;

    // Create the folder and its missing parents.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            std::fprintf(stderr, "bench_mkfiles: cannot create %s: %s\n", part.c_str(), std::strerror(errno));
            return 1;
        }
        if (slash == std::string::npos)
            break;
    }

    std::vector<char> block;
    if (bytes > 0) {
        block.resize(static_cast<size_t>(bytes));
        unsigned state = 12345u;
        for (char& c : block) {
            state = state * 1103515245u + 12345u;
            c = static_cast<char>(state >> 16);
        }
    }

    char number[32];
    for (long n = first; n <= last; ++n) {
        std::snprintf(number, sizeof number, "%0*ld", width, n);
        const std::string path = folder + "/" + prefix + number + "." + extension;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::fprintf(stderr, "bench_mkfiles: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
            return 1;
        }
        if (bytes > 0) {
            std::memcpy(block.data(), &n, sizeof n); // every file differs from the others
            if (!WriteAll(fd, block.data(), block.size())) {
                std::fprintf(stderr, "bench_mkfiles: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
                ::close(fd);
                return 1;
            }
        }
        ::close(fd);
    }
    return 0;
}
