/*
 * Runs the same texts through three levels of strictness for reading a whole number, then checks a
 * range test built on that reading. Text that cannot be read gives an empty optional, so it is
 * never mistaken for 0.
 */
#include "scan/WholeNumber.h"

#include <gtest/gtest.h>

#include <optional>

namespace vistral {
namespace {

constexpr std::nullopt_t kNone = std::nullopt;

// The default style allows blanks around the number and a sign. Digits refuses both but takes
// leading zeros, and 010 is read as decimal 10, not octal. Plain refuses leading zeros as well,
// yet accepts a single 0.
TEST(WholeNumber, EachStyleReadsOnlyWhatItAllows) {
    struct Case {
        const char* text;
        std::optional<long long> stored, digits, plain;
    };
    const Case cases[] = {
        {"0", 0, 0, 0},
        {"27015", 27015, 27015, 27015},
        {"010", 10, 10, kNone},  // only the typed range refuses a leading zero
        {"00", 0, 0, kNone},
        {" 12 ", 12, kNone, kNone},
        {"+7", 7, kNone, kNone},
        {"-3", -3, kNone, kNone},
        {"", kNone, kNone, kNone},
        {"   ", kNone, kNone, kNone},
        {"1 2", kNone, kNone, kNone},
        {"12a", kNone, kNone, kNone},
        {"0x10", kNone, kNone, kNone},
        {"\t5", kNone, kNone, kNone},                   // only blanks are trimmed
        {"99999999999999999999", kNone, kNone, kNone},  // beyond a long long
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WholeNumber(c.text), c.stored) << c.text;
        EXPECT_EQ(WholeNumber(c.text, NumberStyle::Digits), c.digits) << c.text;
        EXPECT_EQ(WholeNumber(c.text, NumberStyle::Plain), c.plain) << c.text;
    }
}

// The style decides before the range does: " 9" lies within 0 to 255 but fails under Digits.
TEST(WholeNumber, WithinHoldsBothEndsAndNeedsANumber) {
    EXPECT_TRUE(WholeNumberWithin("1", 1, 254));
    EXPECT_TRUE(WholeNumberWithin("254", 1, 254));
    EXPECT_FALSE(WholeNumberWithin("0", 1, 254));
    EXPECT_FALSE(WholeNumberWithin("255", 1, 254));
    EXPECT_FALSE(WholeNumberWithin("x", 0, 255));
    EXPECT_TRUE(WholeNumberWithin(" 9", 0, 255));
    EXPECT_FALSE(WholeNumberWithin(" 9", 0, 255, NumberStyle::Digits));
    EXPECT_FALSE(WholeNumberWithin("09", 0, 255, NumberStyle::Plain));
}

}  // namespace
}  // namespace vistral
