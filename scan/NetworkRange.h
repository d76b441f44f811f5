#pragma once
// The sweep range that covers one of this computer's networks, as far as the
// range dialog's fields can say it.

#include <netinet/in.h>

#include "scan/ScanTargets.h"

namespace vistral {

struct NetworkRange {
    SweepRange range;
    // The range leaves part of the network out: the network spans more than
    // one third number (the sweep steps over every other one, and the fourth
    // number's fields stop at 1 and 254), or its addresses lie beyond what
    // the fields accept.
    bool clipped = false;
    bool operator==(const NetworkRange&) const = default;
};

// `address` (network byte order) is any address of the network, `prefix` the
// length of its netmask. The first two numbers are those of the network's
// first host; the network and broadcast addresses of networks wider than two
// addresses are left out.
NetworkRange RangeOfNetwork(in_addr_t address, int prefix);

}  // namespace vistral
