/*
 * Reads whole numbers and decimals out of text. The whole-number reader goes from left to right
 * through blanks, sign and digits as its rules allow, then checks the range; the strtol-like
 * reader is the same code under lenient rules. Decimals take a separate path through strtod_l.
 */
#include "util/NumberText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

#include <locale.h>
#include <stdlib.h>

namespace numbertext {

namespace {

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The C locale, made once: strtod_l reads with it whatever the process's locale is.
locale_t CLocale()
{
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
}

} // namespace

std::optional<long long> ReadWholeNumber(std::string_view text, const WholeNumberRules& rules)
{
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (rules.blanksBefore && at != end && IsBlank(*at))
        ++at;
    const bool negative = rules.sign && at != end && *at == '-';
    if (rules.sign && at != end && (*at == '-' || *at == '+'))
        ++at;
    // from_chars reads the digits alone: a sign before them is the rules' business.
    if (at == end || *at < '0' || *at > '9')
        return std::nullopt;
    unsigned long long magnitude = 0;
    const std::from_chars_result read = std::from_chars(at, end, magnitude);
    if (read.ptr != end && !rules.textAfter)
        return std::nullopt;
    // The magnitude of the lowest long long is one more than the highest's.
    const unsigned long long largest =
        static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + (negative ? 1 : 0);
    // On overflow from_chars leaves the magnitude at 0 but still moves past all the digits, so the
    // error code has to be looked at and the check for text after them holds.
    const bool beyond = read.ec == std::errc::result_out_of_range || magnitude > largest;
    if (beyond && !rules.clamp)
        return std::nullopt;
    long long value = negative ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    // The lowest value has no positive counterpart: for -9223372036854775808 the magnitude less
    // one fits, is negated, and the last one is taken off afterwards.
    if (!beyond)
        value =
            negative && magnitude > 0 ? -static_cast<long long>(magnitude - 1) - 1 : static_cast<long long>(magnitude);
    if (value >= rules.lowest && value <= rules.highest)
        return value;
    if (!rules.clamp)
        return std::nullopt;
    // With a range of 1 to 10, "-5" gives 1 and "12" gives 10; lowest must not exceed highest.
    return std::clamp(value, rules.lowest, rules.highest);
}

long long LeadingWholeNumber(std::string_view text)
{
    WholeNumberRules rules;
    rules.blanksBefore = true;
    rules.sign = true;
    rules.textAfter = true;
    rules.clamp = true;
    return ReadWholeNumber(text, rules).value_or(0);
}

Decimal ReadDecimal(const char* text)
{
    // Works on a copy, as the caller's text is const. "1,234.5" becomes "1.234.5", which reads as
    // 1.234 and is no number as a whole.
    std::string pointed(text);
    std::replace(pointed.begin(), pointed.end(), ',', '.');
    char* end = nullptr;
    Decimal number;
    number.value = ::strtod_l(pointed.c_str(), &end, CLocale());
    number.isNumber = end != pointed.c_str() && *end == '\0';
    return number;
}

} // namespace numbertext
