#pragma once
// The sweep range that covers one of this computer's networks, as far as the
// range dialog's fields can say it.

#include <netinet/in.h>

#include "scan/ScanTargets.h"

namespace vistral {

struct NetworkRange {
    SweepRange range;
    // The range leaves part of the network out: the network spans more than
    // one second number, the fourth number's fields stop at 1 and 254 where
    // the network's hosts go on, or its addresses lie beyond what the fields
    // accept. A network over several third numbers asks for every subnet.
    bool clipped = false;
    bool operator==(const NetworkRange&) const = default;
};

// `address` (network byte order) is any address of the network, `prefix` the
// length of its netmask. The first two numbers are those of the network's
// first host; the network and broadcast addresses of networks wider than two
// addresses are left out.
NetworkRange RangeOfNetwork(in_addr_t address, int prefix);

}  // namespace vistral
