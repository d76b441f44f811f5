// Broadcast passes on a LAN: each test writes its fakehlds configs and runs
// itself again through lan/run-lan.sh, which joins its own network namespace
// by a bridge to two peer namespaces running those servers. The addresses
// 10.250.0.0/24 exist only on that bridge, inside namespaces the script made.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "EngineHarness.h"
#include "query/IPWork.h"

namespace vistral::e2e {
namespace {

// The two peers' addresses on the LAN bridge, inside the test's own network namespaces.
const std::string kPeer1 = "10.250.0.2";  // netns peer 1
const std::string kPeer2 = "10.250.0.3";  // netns peer 2

using namespace std::chrono_literals;

struct LanConfigs {
    std::string peer1;  // on 10.250.0.2, inside the test's own network namespace
    std::string peer2;  // on 10.250.0.3, inside the test's own network namespace
    std::string local;  // on loopback beside the engine; empty for none
};

// Servers bound to 0.0.0.0, as game servers are, so that they take broadcasts.
const LanConfigs kLan{
    R"(
server 0.0.0.0:27015 source
name LAN One
map cs_office
server 0.0.0.0:27019 source
name LAN Two
# past the last broadcast port
server 0.0.0.0:27025 source
name Beyond
)",
    R"(
server 0.0.0.0:27016 source
name LAN Three
server 0.0.0.0:27024 source
name LAN Four
server 0.0.0.0:27017 silent
)",
    // The own address's queries reach it; a broadcast does not.
    "server 127.0.0.1:27020 goldsrc\nname Beside\n",
};

const std::map<std::string, std::string> kFound{
    {kPeer1 + ":27015", "LAN One"},   {kPeer1 + ":27019", "LAN Two"},
    {kPeer2 + ":27016", "LAN Three"}, {kPeer2 + ":27024", "LAN Four"},
    {"127.0.0.1:27020", "Beside"},
};
constexpr std::size_t kInfoReplies = 4 + 2;  // GoldSrc answers both queries

const char* LanDirectory() {
    return std::getenv("VISTRAL_LAN_DIR");
}

// Writes the configs and runs the current test again on the LAN, the engine's
// host named `hostname`.
::testing::AssertionResult RunOnLan(const LanConfigs& configs,
                                    std::string_view hostname = "localhost") {
    std::string pattern = std::filesystem::temp_directory_path() / "engine-lan-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return ::testing::AssertionFailure() << "no temporary directory";
    }
    const std::filesystem::path directory = pattern;
    std::ofstream(directory / "peer1.cfg") << configs.peer1;
    std::ofstream(directory / "peer2.cfg") << configs.peer2;
    if (!configs.local.empty()) {
        std::ofstream(directory / "local.cfg") << configs.local;
    }
    auto result = RunThisTestUnder({ENGINE_LAN_SCRIPT, FAKEHLDS_PATH, directory.string()},
                                   {"VISTRAL_LAN_HOSTNAME=" + std::string(hostname)});
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return result;
}

// A server's counters in a peer's stats, once all sent to it is counted.
std::optional<ServerCounts> PeerCounts(int peer, std::uint16_t port) {
    const std::string statsAddress = "0.0.0.0:" + std::to_string(port);
    const Endpoint at = At((peer == 1 ? kPeer1 : kPeer2) + ":" + std::to_string(port));
    return SettledCounts(
        std::filesystem::path(LanDirectory()) / ("peer" + std::to_string(peer) + ".stats"),
        statsAddress, at);
}

TEST(EngineBroadcastLan, OnePassFindsTheServersOnEveryBroadcastPort) {
    if (LanDirectory() == nullptr) {
        EXPECT_TRUE(RunOnLan(kLan));
        return;
    }
    ASSERT_EQ(LocalHostAddress(), "127.0.0.1");
    TestEngine engine;
    engine.Start();
    const ScanPassResult pass = engine.Pass({ScanMode::Broadcast, {}, {}});
    EXPECT_TRUE(pass.completed);
    // Ports 27015 to 27024, each to the broadcast address and the own address.
    EXPECT_EQ(pass.sent, 40u);

    ASSERT_TRUE(engine.Settle(kInfoReplies, kFound.size())) << engine.found().Size() << " rows";
    const auto rows = engine.Rows();
    EXPECT_EQ(rows.size(), kFound.size());
    for (const auto& [address, name] : kFound) {
        const auto row = rows.find(address);
        ASSERT_NE(row, rows.end()) << address;
        EXPECT_EQ(row->second[Field::Name], name);
        EXPECT_FALSE(row->second[Field::Ping].empty());
    }
    EXPECT_EQ(engine.engine().Udp().SentCount(), 40u);

    struct Case {
        int peer;
        std::uint16_t port;
        std::uint64_t queries;
    };
    const Case cases[] = {
        {1, 27015, 1}, {1, 27019, 1}, {1, 27025, 0}, {2, 27016, 1}, {2, 27024, 1}, {2, 27017, 1},
    };
    for (const Case& c : cases) {
        const auto counts = PeerCounts(c.peer, c.port);
        ASSERT_TRUE(counts) << c.peer << " " << c.port;
        EXPECT_EQ(counts->at("infostring"), c.queries) << c.peer << " " << c.port;
        EXPECT_EQ(counts->at("engine_info"), c.queries) << c.peer << " " << c.port;
        EXPECT_EQ(counts->at("received"), 2 * c.queries) << c.peer << " " << c.port;
    }
    const auto local = SettledCounts(std::filesystem::path(LanDirectory()) / "local.stats",
                                     "127.0.0.1:27020", At("127.0.0.1:27020"));
    ASSERT_TRUE(local);
    EXPECT_EQ(local->at("received"), 2u);  // the own address's two queries
}

TEST(EngineBroadcastLan, QueryToolScanBroadcastPrintsTheLanServers) {
    if (LanDirectory() == nullptr) {
        EXPECT_TRUE(RunOnLan(kLan));
        return;
    }
    const ProcessResult run = RunProcess(
        {VISTRAL_QUERY_PATH, "scan", "--broadcast", "--wait", "500", "--stats"}, {}, 30s);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> addresses;
    std::istringstream lines(run.out);
    const std::regex address(R"re("address":"([^"]*)")re");
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        ASSERT_TRUE(std::regex_search(line, match, address)) << line;
        addresses.push_back(match[1]);
    }
    // In the list's order: addresses compared as texts.
    const std::vector<std::string> expected{kPeer1 + ":27015", kPeer1 + ":27019", kPeer2 + ":27016",
                                            kPeer2 + ":27024", "127.0.0.1:27020"};
    EXPECT_EQ(addresses, expected) << run.out;
    EXPECT_TRUE(std::regex_search(run.err, std::regex(R"(^\{"sent":40,"received":6,"rows":5,)")))
        << run.err;
}

// The own address is looked up when the pass starts; without it only the sends
// to it are left out, and every port's broadcast still goes.
TEST(EngineBroadcastLan, WithoutAnOwnAddressEveryPortIsStillBroadcast) {
    if (LanDirectory() == nullptr) {
        EXPECT_TRUE(RunOnLan(kLan, "nowhere.invalid"));
        return;
    }
    ASSERT_EQ(LocalHostAddress(), "");
    TestEngine engine;
    engine.Start();
    const ScanPassResult pass = engine.Pass({ScanMode::Broadcast, {}, {}});
    EXPECT_TRUE(pass.completed);
    // Ports 27015 to 27024, each to the broadcast address only.
    EXPECT_EQ(pass.sent, 20u);
    std::map<std::string, std::string> onTheLan = kFound;
    onTheLan.erase("127.0.0.1:27020");  // beside the engine: only the own address reaches it
    ASSERT_TRUE(engine.Settle(onTheLan.size(), onTheLan.size()))
        << engine.found().Size() << " rows";
    const auto rows = engine.Rows();
    EXPECT_EQ(rows.size(), onTheLan.size());
    for (const auto& [address, name] : onTheLan) {
        const auto row = rows.find(address);
        ASSERT_NE(row, rows.end()) << address;
        EXPECT_EQ(row->second[Field::Name], name);
    }
    const auto counts = PeerCounts(2, 27024);  // the last port's
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->at("received"), 2u);
    const auto local = SettledCounts(std::filesystem::path(LanDirectory()) / "local.stats",
                                     "127.0.0.1:27020", At("127.0.0.1:27020"));
    ASSERT_TRUE(local);
    EXPECT_EQ(local->at("received"), 0u);
}

// A server updated since late 2020 answers the broadcast's engine info query
// with a challenge; it is answered as a direct query's would be.
TEST(EngineBroadcastLan, AModernServerAnsweringTheBroadcastShowsUp) {
    if (LanDirectory() == nullptr) {
        EXPECT_TRUE(RunOnLan({R"(
server 0.0.0.0:27018 source
name Modern LAN
info_challenge 1
challenge 12340078
)",
                              "server 0.0.0.0:27021 source\nname Classic LAN\n", ""}));
        return;
    }
    TestEngine engine;
    engine.Start();
    const Endpoint modern = At(kPeer1 + ":27018");
    ASSERT_TRUE(engine.Pass({ScanMode::Broadcast, {}, {}}).completed);
    ASSERT_TRUE(WaitUntil([&] { return engine.Seen(ReplyKind::Challenge, modern) >= 1; }));
    // The classic server's reply, and the modern one's once its challenge is answered.
    EXPECT_TRUE(engine.Settle(2, 2, 3s)) << engine.found().Size() << " rows";
    const auto rows = engine.Rows();
    EXPECT_EQ(rows.count(kPeer2 + ":27021"), 1u);
    ASSERT_EQ(rows.count(kPeer1 + ":27018"), 1u);
    EXPECT_EQ(rows.at(kPeer1 + ":27018")[Field::Name], "Modern LAN");
    const auto counts = PeerCounts(1, 27018);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->at("engine_info_with_challenge"), 1u);
}

}  // namespace
}  // namespace vistral::e2e
