#pragma once
// The scan range dialog's rules: which six texts make a range it accepts, and
// the one-line summary it shows of the stored range.

#include <string>

#include "scan/ScanTargets.h"
#include "scan/WholeNumber.h"

namespace vistral {

// Each text a whole number, written in `style`, within its range: ip1 1..254,
// ip2 0..254, subF and subT 0..254, compF and compT 1..254. A first number
// above its last is fine.
bool RangeAccepted(const SweepRange& range, NumberStyle style = NumberStyle::Stored);

// "ip1.ip2.(subF...subT).(compF...compT)", e.g. "10.0.(0...92).(1...50)".
std::string RangeSummary(const SweepRange& range);

}  // namespace vistral
