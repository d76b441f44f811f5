#include "scan/RangeCheck.h"

namespace vistral {
namespace {

bool Within(const std::string& text, long long low, long long high) {
    const auto value = WholeNumber(text);
    return value && *value >= low && *value <= high;
}

}  // namespace

bool RangeAccepted(const SweepRange& range) {
    return Within(range.ip1, 1, 254) && Within(range.ip2, 0, 254) && Within(range.subF, 0, 254) &&
           Within(range.subT, 0, 254) && Within(range.compF, 1, 254) && Within(range.compT, 1, 254);
}

std::string RangeSummary(const SweepRange& range) {
    return range.ip1 + "." + range.ip2 + ".(" + range.subF + "..." + range.subT + ").(" +
           range.compF + "..." + range.compT + ")";
}

}  // namespace vistral
