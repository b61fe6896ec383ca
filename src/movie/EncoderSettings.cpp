/*
 * Turns a time limit given as text in whole seconds into milliseconds, with the default for absent
 * or unusable text.
 */
#include "movie/EncoderSettings.h"

#include "util/NumberText.h"

#include <climits>

namespace encoder {

int EncoderTimeoutMs(const char* text, bool* valid)
{
    *valid = true;
    if (!text)
        return kDefaultTimeoutSeconds * 1000;
    // Digits alone: no blanks, no sign.
    numbertext::WholeNumberRules rules;
    rules.lowest = 0;
    // Keeps the product below within an int: at most 2147483 seconds, giving 2147483000 ms.
    rules.highest = INT_MAX / 1000;
    const std::optional<long long> seconds = numbertext::ReadWholeNumber(text, rules);
    if (!seconds) {
        *valid = false;
        return kDefaultTimeoutSeconds * 1000;
    }
    return *seconds == 0 ? -1 : static_cast<int>(*seconds * 1000);
}

} // namespace encoder
