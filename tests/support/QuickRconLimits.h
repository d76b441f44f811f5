#pragma once
// Console limits short enough to keep the failing cases of a test quick; they
// bound the waits, nothing is measured against them.

#include <chrono>

#include "query/Rcon.h"

namespace vistral::test {

inline RconLimits QuickRconLimits() {
    using namespace std::chrono_literals;
    RconLimits limits;
    limits.connect = 2000ms;
    limits.auth = 1000ms;
    limits.command = 3000ms;
    limits.quiet = 200ms;
    return limits;
}

}  // namespace vistral::test
