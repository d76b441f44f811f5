/*
 * Checks the walks that turn scan settings into destinations: a sweep over an address range, the
 * monitored list and the LAN broadcast. Each walk hands its targets one at a time to a visitor,
 * and its return value says whether it ran to the end. The helpers collect the visited targets and
 * reduce them to text, so a comparison covers the order of the sends as well as their content.
 */
#include "scan/ScanTargets.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace vistral {
namespace {

// The visitor here never ends the walk, so a false in `completed` can only come from the range
// itself.
std::vector<ScanTarget> SweepOf(const SweepRange& range, bool* completed = nullptr) {
    std::vector<ScanTarget> targets;
    const bool done = ForEachSweepTarget(range, [&](const ScanTarget& t) {
        targets.push_back(t);
        return true;
    });
    if (completed) {
        *completed = done;
    }
    return targets;
}

// Drops the port and the broadcast flag, for tests where only the order of the addresses counts.
std::vector<std::string> Hosts(const std::vector<ScanTarget>& targets) {
    std::vector<std::string> hosts;
    for (const auto& t : targets) {
        hosts.push_back(t.to.Dotted());
    }
    return hosts;
}

// Keeps the port and marks broadcasts, so a broadcast and a plain send to the same endpoint
// compare as different.
std::vector<std::string> Texts(const std::vector<ScanTarget>& targets) {
    std::vector<std::string> texts;
    for (const auto& t : targets) {
        texts.push_back(t.to.Text() + (t.broadcast ? " broadcast" : ""));
    }
    return texts;
}

// Thirds 0 to 4 in steps of two are 0, 2 and 4, each with fourths 1 to 3: nine targets, the fourth
// number running fastest.
TEST(SweepTargets, ThirdNumberAdvancesByTwoAndFourthByOne) {
    const auto targets = SweepOf({"127", "0", "0", "4", "1", "3"});
    EXPECT_EQ(Hosts(targets), (std::vector<std::string>{"127.0.0.1", "127.0.0.2", "127.0.0.3",
                                                        "127.0.2.1", "127.0.2.2", "127.0.2.3",
                                                        "127.0.4.1", "127.0.4.2", "127.0.4.3"}));
    for (const auto& t : targets) {
        EXPECT_EQ(t.to.port, 27015);
        EXPECT_FALSE(t.broadcast);
    }
}

// Every subnet: the third number one after another.
TEST(SweepTargets, EverySubnetTakesTheThirdNumberOneByOne) {
    SweepRange every{"127", "0", "1", "3", "7", "7", true};
    EXPECT_EQ(Hosts(SweepOf(every)),
              (std::vector<std::string>{"127.0.1.7", "127.0.2.7", "127.0.3.7"}));
    // The same range with the flag off steps from 1 to 3 and passes over 2.
    every.everySubnet = false;
    EXPECT_EQ(Hosts(SweepOf(every)), (std::vector<std::string>{"127.0.1.7", "127.0.3.7"}));
}

TEST(SweepTargets, RangesAndTheirLimits) {
    struct Case {
        SweepRange range;
        std::size_t count;
        std::string last;
    };
    // Both ends of a range are included. Thirds 0, 2, ... 254 are 128 values with 254 fourths
    // each, so 32512 targets. 256 and 257 wrap to 0 and 1, and a step of two from 0 passes 1,
    // which leaves a single target.
    const Case cases[] = {
        {{"127", "0", "1", "4", "7", "7"}, 2, "127.0.3.7"},  // only 1 and 3
        {{"127", "0", "5", "4", "1", "9"}, 0, ""},           // first third above last
        {{"127", "0", "1", "1", "9", "1"}, 0, ""},           // first fourth above last
        {{"127", "0", "0", "254", "1", "254"}, 128 * 254, "127.0.254.254"},
        {{"127", "0", "256", "257", "1", "1"}, 1, "127.0.0.1"},    // modulo 256: 0 to 1
        {{"127", "0", " 2 ", "+2", "-255", "1"}, 1, "127.0.2.1"},  // blanks, sign; -255 is 1
    };
    for (const auto& c : cases) {
        const auto targets = SweepOf(c.range);
        ASSERT_EQ(targets.size(), c.count) << c.range.subF << "-" << c.range.subT;
        // An empty result has no last target, and calling back() on it would be undefined.
        if (c.count > 0) {
            EXPECT_EQ(targets.back().to.Dotted(), c.last);
        }
    }
}

TEST(SweepTargets, RangeTextsThatAreNotNumbersSendNothing) {
    // One bad text in any of these fields rejects the whole range: "4.5" is not cut down to 4, and
    // an empty last number does not stand for a default.
    for (const SweepRange& range : {SweepRange{"127", "0", "x", "4", "1", "3", false},
                                    SweepRange{"127", "0", "0", "4", "1", "", false},
                                    SweepRange{"127", "0", "0", "4.5", "1", "3", false}}) {
        bool completed = true;
        EXPECT_TRUE(SweepOf(range, &completed).empty());
        EXPECT_FALSE(completed);
    }
}

TEST(SweepTargets, TheVisitorEndsTheWalk) {
    int visits = 0;
    // The visitor answers true, true, false, so the target that ends the walk has still been
    // visited and counts as the third.
    EXPECT_FALSE(ForEachSweepTarget({"127", "0", "0", "254", "1", "254"},
                                    [&](const ScanTarget&) { return ++visits < 3; }));
    EXPECT_EQ(visits, 3);
}

TEST(MonitorTargets, EntryWithoutPortEndsThePassAndUnresolvableEntriesArePassedOver) {
    std::vector<ScanTarget> targets;
    const bool completed = ForEachMonitorTarget({"127.0.0.4:27015", "no-such-host.invalid:27016",
                                                 "localhost:27017", "127.0.0.5", "127.0.0.6:27016"},
                                                [&](const ScanTarget& t) {
                                                    targets.push_back(t);
                                                    return true;
                                                });
    EXPECT_FALSE(completed);
    EXPECT_EQ(Texts(targets), (std::vector<std::string>{"127.0.0.4:27015", "127.0.0.1:27017"}));
    // An empty list counts as a completed pass.
    EXPECT_TRUE(ForEachMonitorTarget({}, [](const ScanTarget&) { return true; }));
}

TEST(BroadcastTargets, BroadcastThenOwnAddressForEachPortInRisingOrder) {
    std::vector<ScanTarget> targets;
    ForEachBroadcastTarget("127.0.0.1", [&](const ScanTarget& t) {
        targets.push_back(t);
        return true;
    });
    ASSERT_EQ(targets.size(), 20u);
    // Targets come in pairs, so i / 2 is the offset from the first port: i = 6 gives 27018.
    for (std::size_t i = 0; i < targets.size(); i += 2) {
        const auto port = static_cast<std::uint16_t>(27015 + i / 2);
        EXPECT_EQ(targets[i], (ScanTarget{Endpoint{INADDR_BROADCAST, port}, true}));
        // Endpoint holds addresses in network order. INADDR_LOOPBACK is in host order and needs
        // htonl; INADDR_BROADCAST is all ones and reads the same either way.
        EXPECT_EQ(targets[i + 1], (ScanTarget{Endpoint{htonl(INADDR_LOOPBACK), port}, false}));
    }
}

// Only the sends to an own address that does not resolve are left out: every
// port's broadcasts, directed ones too, still go.
TEST(BroadcastTargets, AnOwnAddressThatDoesNotResolveLeavesOutOnlyItsOwnSends) {
    const in_addr_t directed = inet_addr("198.18.4.255");
    struct Case {
        const char* own;
        bool ownSent;
    };
    for (const Case& c : {Case{"127.0.0.1", true}, Case{"no-such-host.invalid", false}}) {
        SCOPED_TRACE(c.own);
        std::vector<ScanTarget> targets;
        // An own address that fails to resolve does not make the walk incomplete, so the result is
        // true in both cases.
        EXPECT_TRUE(ForEachBroadcastTarget(c.own,
                                           [&](const ScanTarget& t) {
                                               targets.push_back(t);
                                               return true;
                                           },
                                           {directed}));
        std::vector<ScanTarget> expected;
        // For each port the order is general broadcast, directed broadcast, own address: three
        // sends, or two when the own address is left out.
        for (std::uint16_t port = kFirstBroadcastPort; port <= kLastBroadcastPort; ++port) {
            expected.push_back({Endpoint{INADDR_BROADCAST, port}, true});
            expected.push_back({Endpoint{directed, port}, true});
            if (c.ownSent) {
                expected.push_back({Endpoint{htonl(INADDR_LOOPBACK), port}, false});
            }
        }
        EXPECT_EQ(Texts(targets), Texts(expected));
    }
}

}  // namespace
}  // namespace vistral
