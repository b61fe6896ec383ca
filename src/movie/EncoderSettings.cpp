#include "movie/EncoderSettings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace encoder {

int EncoderTimeoutMs(const char* text, bool* valid)
{
    *valid = true;
    if (!text)
        return kDefaultTimeoutSeconds * 1000;
    char* end = nullptr;
    errno = 0;
    const long seconds = std::strtol(text, &end, 10);
    const bool wholeNumber = end != text && *end == '\0' && errno == 0 && text[0] >= '0' && text[0] <= '9';
    if (!wholeNumber || seconds > INT_MAX / 1000) {
        *valid = false;
        return kDefaultTimeoutSeconds * 1000;
    }
    return seconds == 0 ? -1 : static_cast<int>(seconds * 1000);
}

} // namespace encoder
