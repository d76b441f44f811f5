#include "scan/NetworkRange.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace vistral {
namespace {

int ByteOf(std::uint32_t host, int index) {
    return static_cast<int>(host >> (8 * (3 - index)) & 0xFF);
}

}  // namespace

NetworkRange RangeOfNetwork(in_addr_t address, int prefix) {
    prefix = std::clamp(prefix, 0, 32);
    const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
    std::uint32_t first = ntohl(address) & mask;
    std::uint32_t last = first | ~mask;
    if (prefix < 31) {
        ++first;  // the network's own address
        --last;   // its broadcast address
    }
    // Each number as the network wants it: the first host's first two, and the
    // span of the third; the fourth spans its whole byte once the third does.
    const int a = ByteOf(first, 0);
    const int b = ByteOf(first, 1);
    const bool oneSecond = (first >> 16) == (last >> 16);
    const int cFrom = ByteOf(first, 2);
    const int cTo = oneSecond ? ByteOf(last, 2) : 255;
    const bool oneThird = oneSecond && cFrom == cTo;
    const int dFrom = oneThird ? ByteOf(first, 3) : 0;
    const int dTo = oneThird ? ByteOf(last, 3) : 255;

    // What the fields accept.
    const int fitA = std::clamp(a, 1, 254);
    const int fitB = std::clamp(b, 0, 254);
    const int fitCFrom = std::clamp(cFrom, 0, 254);
    const int fitCTo = std::clamp(cTo, 0, 254);
    const int fitDFrom = std::clamp(dFrom, 1, 254);
    const int fitDTo = std::clamp(dTo, 1, 254);
    NetworkRange result;
    // A network over several third numbers is swept whole only subnet by subnet.
    result.range = SweepRange{std::to_string(fitA),
                              std::to_string(fitB),
                              std::to_string(fitCFrom),
                              std::to_string(fitCTo),
                              std::to_string(fitDFrom),
                              std::to_string(fitDTo),
                              !oneThird};
    result.clipped = !oneSecond || fitA != a || fitB != b || fitCFrom != cFrom || fitCTo != cTo ||
                     fitDFrom != dFrom || fitDTo != dTo;
    return result;
}

}  // namespace vistral
