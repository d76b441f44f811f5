/*
 * Judges a sweep range's six texts and joins them into a summary, which takes them as they stand,
 * unchecked.
 */
#include "scan/RangeCheck.h"

namespace vistral {

bool RangeAccepted(const SweepRange& range, NumberStyle style) {
    const auto within = [style](const std::string& text, long long low, long long high) {
        return WholeNumberWithin(text, low, high, style);
    };
    // Each text is judged alone: compF 50 with compT 1 passes, and the sweep then visits nothing.
    return within(range.ip1, 1, 254) && within(range.ip2, 0, 254) && within(range.subF, 0, 254) &&
           within(range.subT, 0, 254) && within(range.compF, 1, 254) && within(range.compT, 1, 254);
}

std::string RangeSummary(const SweepRange& range) {
    return range.ip1 + "." + range.ip2 + ".(" + range.subF + "..." + range.subT + ").(" +
           range.compF + "..." + range.compT + ")";
}

}  // namespace vistral
