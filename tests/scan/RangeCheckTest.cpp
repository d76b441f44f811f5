/*
 * Checks the test that accepts or refuses a sweep range, and the one-line summary of it. A range
 * holds its six numbers as text, so acceptance covers both the form of each text and its value.
 * The summary does no checking and prints whatever is stored.
 */
#include "scan/RangeCheck.h"

#include <gtest/gtest.h>

namespace vistral {
namespace {

TEST(RangeAccepted, EachNumberWithinItsRange) {
    struct Case {
        SweepRange range;
        bool accepted;
    };
    // The order is ip1, ip2, subF, subT, compF, compT. ip1 and the two comp numbers run from 1 to
    // 254, the others from 0 to 254. Each is judged alone, so 50 to 10 passes. Hexadecimal,
    // fractions and blanks are refused, as is the twenty-digit number, which is too large even for
    // 64 bits.
    const Case cases[] = {
        {{"10", "0", "0", "92", "1", "50"}, true},
        {{"1", "0", "0", "0", "1", "1"}, true},              // every lowest value
        {{"254", "254", "254", "254", "254", "254"}, true},  // every highest value
        {{"127", "0", "50", "10", "1", "254"}, true},        // first above last
        {{"127", "0", "0", "0", "200", "3"}, true},
        {{"0", "0", "0", "0", "1", "1"}, false},  // ip1
        {{"255", "0", "0", "0", "1", "1"}, false},
        {{"1", "255", "0", "0", "1", "1"}, false},  // ip2
        {{"1", "-1", "0", "0", "1", "1"}, false},
        {{"1", "0", "-1", "0", "1", "1"}, false},  // subF
        {{"1", "0", "255", "0", "1", "1"}, false},
        {{"1", "0", "0", "-1", "1", "1"}, false},  // subT
        {{"1", "0", "0", "255", "1", "1"}, false},
        {{"1", "0", "0", "0", "0", "1"}, false},  // compF
        {{"1", "0", "0", "0", "255", "1"}, false},
        {{"1", "0", "0", "0", "1", "0"}, false},  // compT
        {{"1", "0", "0", "0", "1", "255"}, false},
        {{"", "0", "0", "0", "1", "1"}, false},  // not whole numbers
        {{"10", "0", "0", "92", "1", "abc"}, false},
        {{"10", "0", "0", "9.5", "1", "50"}, false},
        {{"10", "0x0", "0", "92", "1", "50"}, false},
        {{"10", "0", "0", "92", " ", "50"}, false},
        {{"99999999999999999999", "0", "0", "92", "1", "50"}, false},
    };
    for (const auto& c : cases) {
        const auto& r = c.range;
        // The bars in the message make an empty or blank text visible.
        EXPECT_EQ(RangeAccepted(r), c.accepted) << r.ip1 << "|" << r.ip2 << "|" << r.subF << "|"
                                                << r.subT << "|" << r.compF << "|" << r.compT;
    }
}

TEST(RangeSummary, ShowsTheTextsAsStored) {
    struct Case {
        SweepRange range;
        std::string summary;
    };
    // A reversed span is shown as given, not sorted, and empty texts leave just the punctuation.
    const Case cases[] = {
        {{"10", "0", "0", "92", "1", "50"}, "10.0.(0...92).(1...50)"},
        {{"127", "0", "50", "10", "254", "1"}, "127.0.(50...10).(254...1)"},
        {{"", "", "", "", "", ""}, "..(...).(...)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RangeSummary(c.range), c.summary);
    }
}

}  // namespace
}  // namespace vistral
