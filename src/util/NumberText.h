#pragma once

#include <limits>
#include <optional>
#include <string_view>

// Numbers read from text: one whole-number reader on std::from_chars with the
// rules each caller needs, and one decimal reader in the C locale.
namespace numbertext {

// How the text around a whole number's digits may look, and the range it must fall in.
struct WholeNumberRules {
    bool blanksBefore = false; // blanks (C's isspace) before the sign or the digits
    bool sign = false;         // one '+' or '-' right before the digits
    bool textAfter = false;    // whatever follows the digits is left unread; otherwise nothing may follow
    long long lowest = std::numeric_limits<long long>::min();
    long long highest = std::numeric_limits<long long>::max();
    bool clamp = false; // a number outside the range reads as its nearest end instead of as none (strtol's way)
};

// The whole number in decimal digits the text gives under the rules; none
// without digits where the rules expect them, with text after them the rules
// do not allow, or outside the range (unless clamped).
std::optional<long long> ReadWholeNumber(std::string_view text, const WholeNumberRules& rules);

// As C's strtol reads the front of a text: blanks and a sign before the
// digits, anything after them left unread, 0 without digits, a number beyond
// the 64 bits of a long clamped to its nearest end.
long long LeadingWholeNumber(std::string_view text);

// A number as C's strtod reads it in the C locale, whatever the process's
// locale, with a comma taken for the decimal point: "2.5" and "2,5" are both
// two and a half.
struct Decimal {
    double value = 0.0;    // what the front of the text reads; 0 without digits
    bool isNumber = false; // the whole text is the number (blanks before it allowed)
};
Decimal ReadDecimal(const char* text);

} // namespace numbertext
