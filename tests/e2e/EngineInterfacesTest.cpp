// Broadcast passes on several subnets: each test runs itself again through
// lan/run-subnets.sh, which gives its own network namespace the interfaces
// dead0 (198.18.3.1/24, its broadcast unroutable), lan1 (198.18.1.1/24 and
// 198.18.1.9/24, where the limited broadcast leaves, and 198.18.4.1/24 on the
// same link) and lan2 (198.18.2.1/24), with a peer namespace running fakehlds
// in each of the subnets of lan1 and lan2. The addresses exist only inside
// namespaces the script made.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "EngineHarness.h"
#include "query/Interfaces.h"

namespace vistral::e2e {
namespace {

using namespace std::chrono_literals;

const char* SubnetsDirectory() {
    return std::getenv("VISTRAL_LAN_DIR");
}

in_addr_t Address(const char* dotted) {
    return inet_addr(dotted);
}

// Servers bound to 0.0.0.0, as game servers are, so that they take broadcasts.
const char* const kPeer1 = "server 0.0.0.0:27015 source\nname First Subnet\n";
const char* const kPeer2 = "server 0.0.0.0:27017 goldsrc\nname Second Subnet\n";
// In lan1's second subnet, with no route to its first.
const char* const kPeer4 = "server 0.0.0.0:27016 source\nname Beside The First\n";

// Writes the peers' configs and runs the current test again on the subnets.
::testing::AssertionResult RunOnSubnets() {
    std::string pattern = std::filesystem::temp_directory_path() / "engine-subnets-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return ::testing::AssertionFailure() << "no temporary directory";
    }
    const std::filesystem::path directory = pattern;
    std::ofstream(directory / "peer1.cfg") << kPeer1;
    std::ofstream(directory / "peer2.cfg") << kPeer2;
    std::ofstream(directory / "peer4.cfg") << kPeer4;
    auto result = RunThisTestUnder({ENGINE_SUBNETS_SCRIPT, FAKEHLDS_PATH, directory.string()}, {});
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return result;
}

// What a peer's server was sent, once all sent to it is counted.
std::optional<ServerCounts> PeerCounts(int peer, std::uint16_t port) {
    return SettledCounts(
        std::filesystem::path(SubnetsDirectory()) / ("peer" + std::to_string(peer) + ".stats"),
        "0.0.0.0:" + std::to_string(port),
        At("198.18." + std::to_string(peer) + ".2:" + std::to_string(port)));
}

TEST(EngineInterfaces, TheNetworksAreReadFromTheInterfaces) {
    if (SubnetsDirectory() == nullptr) {
        EXPECT_TRUE(RunOnSubnets());
        return;
    }
    // Loopback is left out; dead0 was given no broadcast address, so the
    // network's own is taken; lan1 and lan2 were given theirs.
    const std::vector<LocalNetwork> expected{
        {"dead0", Address("198.18.3.1"), 24, Address("198.18.3.255")},
        {"lan1", Address("198.18.1.1"), 24, Address("198.18.1.255")},
        {"lan1", Address("198.18.4.1"), 24, Address("198.18.4.255")},
        {"lan1", Address("198.18.1.9"), 24, Address("198.18.1.255")},  // the system lists it last
        {"lan2", Address("198.18.2.1"), 24, Address("198.18.2.255")},
    };
    EXPECT_EQ(LocalNetworks(), expected);
    // lan1's first subnet, with both its addresses, has the limited broadcast
    // already; its second does not.
    EXPECT_EQ(DirectedBroadcastNetworks(),
              (std::vector<LocalNetwork>{expected[0], expected[2], expected[4]}));
    EXPECT_EQ(NetworkText(expected[1]), "198.18.1.0/24");
}

// The pass reaches every subnet although dead0, walked before the others,
// fails every send; each server that can answer is asked once per query. The
// one in lan1's second subnet hears the limited broadcast too, and answers
// only its own network's.
TEST(EngineInterfaces, ABroadcastPassFindsTheServersOfEverySubnet) {
    if (SubnetsDirectory() == nullptr) {
        EXPECT_TRUE(RunOnSubnets());
        return;
    }
    TestEngine engine;
    engine.Start();
    const ScanPassResult pass = engine.Pass({ScanMode::Broadcast, {}, {}});
    EXPECT_TRUE(pass.completed);
    const std::vector<BroadcastSends> sends{
        {"", INADDR_BROADCAST, 20, 0},
        {"dead0", Address("198.18.3.255"), 0, EHOSTUNREACH},
        {"lan1", Address("198.18.4.255"), 20, 0},
        {"lan2", Address("198.18.2.255"), 20, 0},
    };
    EXPECT_EQ(pass.broadcasts, sends);
    EXPECT_EQ(pass.sent, 20u + 20u + 20u + 20u);  // the three broadcasts and the own address
    EXPECT_EQ(BroadcastFailure(pass), "");

    ASSERT_TRUE(engine.Settle(1 + 1 + 2, 3)) << engine.found().Size() << " rows";
    const auto rows = engine.Rows();
    ASSERT_EQ(rows.count("198.18.1.2:27015"), 1u);
    ASSERT_EQ(rows.count("198.18.4.2:27016"), 1u);
    ASSERT_EQ(rows.count("198.18.2.2:27017"), 1u);
    EXPECT_EQ(rows.at("198.18.1.2:27015")[Field::Name], "First Subnet");
    EXPECT_EQ(rows.at("198.18.4.2:27016")[Field::Name], "Beside The First");
    EXPECT_EQ(rows.at("198.18.2.2:27017")[Field::Name], "Second Subnet");
    struct Heard {
        int peer;
        std::uint16_t port;
        std::uint64_t times;  // each query
    };
    for (const Heard& heard : {Heard{1, 27015, 1}, Heard{4, 27016, 2}, Heard{2, 27017, 1}}) {
        const auto counts = PeerCounts(heard.peer, heard.port);
        ASSERT_TRUE(counts) << heard.peer;
        EXPECT_EQ(counts->at("infostring"), heard.times) << heard.peer;
        EXPECT_EQ(counts->at("engine_info"), heard.times) << heard.peer;
    }
}

// A server of another subnet on the limited broadcast's own link hears it, but
// has no route back to its source: the limited broadcast alone finds only the
// subnet it is sent from.
TEST(EngineInterfaces, TheLimitedBroadcastAloneFindsOnlyItsOwnSubnet) {
    if (SubnetsDirectory() == nullptr) {
        EXPECT_TRUE(RunOnSubnets());
        return;
    }
    TestEngine engine;
    engine.Start();
    ScanPassInputs inputs{ScanMode::Broadcast, {}, {}};
    inputs.broadcastNetworks = [] { return std::vector<LocalNetwork>{}; };
    const ScanPassResult pass = engine.Pass(inputs);
    EXPECT_TRUE(pass.completed);
    EXPECT_EQ(pass.sent, 40u);
    ASSERT_TRUE(engine.Settle(1, 1));
    const auto rows = engine.Rows();
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.count("198.18.1.2:27015"), 1u);
    const auto elsewhere = PeerCounts(2, 27017);
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(elsewhere->at("received"), 0u);
    const auto beside = PeerCounts(4, 27016);
    ASSERT_TRUE(beside);
    EXPECT_EQ(beside->at("infostring"), 1u);
    EXPECT_EQ(beside->at("engine_info"), 1u);
}

TEST(EngineInterfaces, QueryToolCountsWhatEachInterfaceSent) {
    if (SubnetsDirectory() == nullptr) {
        EXPECT_TRUE(RunOnSubnets());
        return;
    }
    const ProcessResult run = RunProcess(
        {VISTRAL_QUERY_PATH, "scan", "--broadcast", "--wait", "500", "--stats"}, {}, 30s);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"("address":"198\.18\.1\.2:27015")")))
        << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"("address":"198\.18\.2\.2:27017")")))
        << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"("address":"198\.18\.4\.2:27016")")))
        << run.out;
    EXPECT_TRUE(std::regex_search(
        run.err,
        std::regex(R"(^\{"sent":80,"received":4,"rows":3,.*,"broadcast":\[)"
                   R"(\{"interface":"","address":"255\.255\.255\.255","sent":20\},)"
                   R"(\{"interface":"dead0","address":"198\.18\.3\.255","sent":0,)"
                   R"("error":"No route to host"\},)"
                   R"(\{"interface":"lan1","address":"198\.18\.4\.255","sent":20\},)"
                   R"(\{"interface":"lan2","address":"198\.18\.2\.255","sent":20\}\]\}\n$)")))
        << run.err;
}

// With lan1 and lan2 down and no route for the limited broadcast, nothing
// can be broadcast: the command says where it tried, and why.
TEST(EngineInterfaces, QueryToolSaysWhenNoInterfaceCanBroadcast) {
    if (SubnetsDirectory() == nullptr) {
        EXPECT_TRUE(RunOnSubnets());
        return;
    }
    for (const char* link : {"lan1", "lan2"}) {
        ASSERT_EQ(RunProcess({"ip", "link", "set", link, "down"}).status, 0) << link;
    }
    const ProcessResult run =
        RunProcess({VISTRAL_QUERY_PATH, "scan", "--broadcast", "--wait", "200"}, {}, 30s);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "vistral-query: --broadcast: cannot send to 255.255.255.255: Network is "
              "unreachable; 198.18.3.255 (dead0): No route to host\n");
}

}  // namespace
}  // namespace vistral::e2e
