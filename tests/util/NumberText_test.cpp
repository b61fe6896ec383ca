/*
 * Checks the two readers of whole numbers in text: a strict one steered by a set of rules, and a
 * lenient one that must match strtol. The small helpers build rule sets by starting from bare
 * digits and switching on one permission after another, so a table row shows exactly what it
 * allows.
 */
#include "util/NumberText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using numbertext::WholeNumberRules;

// Sets only the range; the other rules keep their defaults, which the rows below expect to forbid
// blanks, signs, trailing text and clamping.
WholeNumberRules DigitsOnly(long long lowest = LLONG_MIN, long long highest = LLONG_MAX)
{
    WholeNumberRules rules;
    rules.lowest = lowest;
    rules.highest = highest;
    return rules;
}

// As the command line writes a value: blanks and a sign before the digits, nothing after.
WholeNumberRules AsOptionValue(long long lowest, long long highest)
{
    WholeNumberRules rules = DigitsOnly(lowest, highest);
    rules.blanksBefore = true;
    rules.sign = true;
    return rules;
}

WholeNumberRules WithTextAfter(WholeNumberRules rules)
{
    rules.textAfter = true;
    return rules;
}

// Takes and returns the rules by value, so helpers nest without changing a set used elsewhere:
// Clamped(AsOptionValue(1, 1000)) turns "5000" into 1000 where the unclamped set gives no value.
WholeNumberRules Clamped(WholeNumberRules rules)
{
    rules.clamp = true;
    return rules;
}

TEST(NumberText, WholeNumbersUnderTheirRules)
{
    // The lowest long long has a magnitude one above the highest, so it fails in a reader that
    // builds the positive number first and then negates it. Clamping only moves a number that was
    // read: "x" still gives no value, since there are no digits to clamp.
    const struct {
        const char* name;
        const char* text;
        WholeNumberRules rules;
        // Empty when the text must be refused, which keeps a refusal apart from a valid 0.
        std::optional<long long> value;
    } cases[] = {
        {"digits", "30", DigitsOnly(), 30},
        {"leading zeros", "007", DigitsOnly(), 7},
        {"empty", "", DigitsOnly(), std::nullopt},
        {"a blank where none may be", " 30", DigitsOnly(), std::nullopt},
        {"a sign where none may be", "+30", DigitsOnly(), std::nullopt},
        {"text after where none may be", "30s", DigitsOnly(), std::nullopt},
        {"a blank after", "30 ", DigitsOnly(), std::nullopt},
        {"a sign alone", "-", AsOptionValue(-100, 100), std::nullopt},
        {"blanks and a sign", " \t-5", AsOptionValue(-100, 100), -5},
        {"a plus sign", "+5", AsOptionValue(-100, 100), 5},
        {"two signs", "--5", AsOptionValue(-100, 100), std::nullopt},
        {"a blank between sign and digits", "- 5", AsOptionValue(-100, 100), std::nullopt},
        {"minus zero", "-0", AsOptionValue(0, 100), 0},
        {"the lowest of the range", "1", AsOptionValue(1, 1000), 1},
        {"the highest of the range", "1000", AsOptionValue(1, 1000), 1000},
        {"below the range", "0", AsOptionValue(1, 1000), std::nullopt},
        {"above the range", "1001", AsOptionValue(1, 1000), std::nullopt},
        {"the highest long long", "9223372036854775807", DigitsOnly(), LLONG_MAX},
        {"the lowest long long", "-9223372036854775808", AsOptionValue(LLONG_MIN, LLONG_MAX), LLONG_MIN},
        {"beyond 64 bits", "9223372036854775808", DigitsOnly(), std::nullopt},
        {"far beyond 64 bits", "99999999999999999999999", DigitsOnly(), std::nullopt},
        {"text after, left unread", "57 fps=0.0", WithTextAfter(DigitsOnly()), 57},
        {"no digits before the text", "N/A", WithTextAfter(DigitsOnly()), std::nullopt},
        {"clamped above", "5000", Clamped(AsOptionValue(1, 1000)), 1000},
        {"clamped below", "-5000", Clamped(AsOptionValue(1, 1000)), 1},
        {"clamped beyond 64 bits", "-99999999999999999999", Clamped(AsOptionValue(LLONG_MIN, LLONG_MAX)), LLONG_MIN},
        {"clamped, yet without digits", "x", Clamped(AsOptionValue(1, 1000)), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": \"" + c.text + "\"");
        EXPECT_EQ(numbertext::ReadWholeNumber(c.text, c.rules), c.value);
    }
}

// strtol's reading of a text's front, which the product-images flag keeps.
TEST(NumberText, LeadingWholeNumberReadsAsStrtol)
{
    // "0x10" gives 0 because base 10 stops at the x, and "- 1" gives 0 because a digit must follow
    // the sign directly. 4294967297 is 2^32 + 1 and would turn into 1 if cut to 32 bits.
    for (const char* text : {"1", "0", "  -12abc", "+7", "abc", "", "- 1", "4294967297", "99999999999999999999",
                             "-99999999999999999999", "0x10", "\n3"}) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        // The expected value comes from strtol at run time, so the out-of-range rows follow the
        // platform's width of long.
        EXPECT_EQ(numbertext::LeadingWholeNumber(text), std::strtol(text, nullptr, 10));
    }
}

} // namespace
