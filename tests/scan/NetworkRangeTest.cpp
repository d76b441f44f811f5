#include "scan/NetworkRange.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

namespace vistral {
namespace {

in_addr_t Address(const char* dotted) {
    return inet_addr(dotted);
}

// Addresses of the documentation ranges: parsed here, never sent to.
TEST(NetworkRange, TheRangeCoversTheNetworkAsFarAsTheFieldsCanSayIt) {
    const struct {
        const char* address;
        int prefix;
        SweepRange range;
        bool clipped;
    } cases[] = {
        // One third number: the hosts between the network and broadcast addresses.
        {"198.51.100.77", 24, {"198", "51", "100", "100", "1", "254", false}, false},
        {"203.0.113.130", 25, {"203", "0", "113", "113", "129", "254", false}, false},
        {"203.0.113.9", 30, {"203", "0", "113", "113", "9", "10", false}, false},
        // Point to point and single hosts have no network or broadcast address.
        {"203.0.113.9", 31, {"203", "0", "113", "113", "8", "9", false}, false},
        {"203.0.113.9", 32, {"203", "0", "113", "113", "9", "9", false}, false},
        // Wider: the third number spans, every subnet of it swept; the fourth
        // takes what the fields allow, which leaves out the hosts on .0 and .255.
        {"198.51.2.3", 22, {"198", "51", "0", "3", "1", "254", true}, true},
        {"198.18.9.1", 16, {"198", "18", "0", "254", "1", "254", true}, true},
        {"20.20.30.40", 8, {"20", "0", "0", "254", "1", "254", true}, true},
        // Numbers the fields do not take are held to them, and said so.
        {"127.0.0.1", 8, {"127", "0", "0", "254", "1", "254", true}, true},
        {"0.0.0.5", 24, {"1", "0", "0", "0", "1", "254", false}, true},
    };
    for (const auto& c : cases) {
        const NetworkRange got = RangeOfNetwork(Address(c.address), c.prefix);
        EXPECT_EQ(got.range, c.range)
            << c.address << "/" << c.prefix << " gave " << got.range.ip1 << "." << got.range.ip2
            << "." << got.range.subF << "-" << got.range.subT << "." << got.range.compF << "-"
            << got.range.compT << (got.range.everySubnet ? " every subnet" : "");
        EXPECT_EQ(got.clipped, c.clipped) << c.address << "/" << c.prefix;
    }
}

TEST(NetworkRange, APrefixOutsideZeroToThirtyTwoIsHeldToIt) {
    EXPECT_EQ(RangeOfNetwork(Address("203.0.113.9"), 40),
              RangeOfNetwork(Address("203.0.113.9"), 32));
    EXPECT_EQ(RangeOfNetwork(Address("203.0.113.9"), -3),
              RangeOfNetwork(Address("203.0.113.9"), 0));
}

}  // namespace
}  // namespace vistral
