// A sweep of 10,000 fake servers through the whole engine: every server has its
// row, whether its host answers echo or ignores it (then every row waits out
// its echo, all at once). The tests in this file own the addresses
// 127.49.0.0/16; the one that needs echo ignored runs itself again in a
// network namespace of its own.

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>

#include "EngineHarness.h"

namespace vistral::e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kPerSubnet = 250;
constexpr std::size_t kSubnets = 40;  // the sweep's third numbers 0, 2, ..., 78
constexpr std::size_t kServers = kPerSubnet * kSubnets;

// Half GoldSrc (two replies each), half Source demanding the info challenge
// (one reply each, after the challenge is answered).
std::string LanConfig() {
    std::string config;
    for (std::size_t s = 0; s < kSubnets; ++s) {
        const std::string subnet = "127.49." + std::to_string(2 * s);
        config += "servers " + subnet + ".1 " + std::to_string(kPerSubnet) +
                  (s % 2 == 0 ? " goldsrc\n" : " source\ninfo_challenge 1\n");
        config += "name Server {n} of " + subnet + "\n";
    }
    return config;
}
constexpr std::size_t kInfoReplies = kServers / 2 * 2 + kServers / 2;

long long PingOf(const ServerFields& row) {
    long long value = -1;
    const std::string& text = row[Field::Ping];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : -1;
}

// Sweeps the fake LAN once and checks that every server has its row; the rows.
std::map<std::string, ServerFields> SweepEveryServer() {
    // Counters written only at the end: rewritten while replies go out, they
    // would hold the servers up.
    FakeHlds fake(LanConfig(), {"--stats-interval", "86400000"});
    EXPECT_TRUE(fake.ready()) << fake.Errors();
    TestEngine engine;
    EXPECT_TRUE(engine.engine().Rows().UsesEcho()) << "echo requests need a raw or ICMP socket";
    engine.Start();
    const SweepRange range{
        "127", "49", "0", std::to_string(2 * (kSubnets - 1)), "1", std::to_string(kPerSubnet)};
    EXPECT_TRUE(engine.Pass({ScanMode::Sweep, range, {}}).completed);

    EXPECT_TRUE(engine.Settle(kInfoReplies, kServers, 30s))
        << engine.SeenInfoReplies() << " information replies, " << engine.found().Size() << " rows";
    EXPECT_EQ(engine.engine().DroppedReplies(), 0u);
    auto rows = engine.Rows();
    std::vector<std::string> missing;
    for (std::size_t s = 0; s < kSubnets; ++s) {
        for (std::size_t n = 1; n <= kPerSubnet; ++n) {
            const std::string address =
                "127.49." + std::to_string(2 * s) + "." + std::to_string(n) + ":27015";
            if (!rows.contains(address)) {
                missing.push_back(address);
            }
        }
    }
    EXPECT_EQ(rows.size(), kServers);
    EXPECT_TRUE(missing.empty()) << missing.size() << " servers without a row, such as "
                                 << missing.front();
    return rows;
}

TEST(EngineScale, ASweepOfTenThousandServersFindsEveryOne) {
    const auto rows = SweepEveryServer();
    for (const auto& [address, row] : rows) {
        ASSERT_GE(PingOf(row), 0) << address << " " << Describe(row);
    }
}

// With echo ignored every row waits its 400 ms, so thousands wait at once; none
// may be dropped, nor stored before its wait is over.
TEST(EngineScale, ASweepOfTenThousandServersIgnoringEchoFindsEveryOne) {
    if (std::getenv("VISTRAL_ECHO_IGNORED") == nullptr) {
        EXPECT_TRUE(RunThisTestWithEchoIgnored());
        return;
    }
    ASSERT_TRUE(EchoIgnoredHere());
    const auto rows = SweepEveryServer();
    std::size_t early = 0;
    for (const auto& [address, row] : rows) {
        early += PingOf(row) < RowPinger::kEchoWait.count();
    }
    EXPECT_EQ(early, 0u) << "rows stored before their echo's wait was over";
}

}  // namespace
}  // namespace vistral::e2e
