// fakehlds as a process: readiness, request counters, silent servers, server
// groups, refused configs and a clean stop. The tests in this file own the
// addresses 127.23.0.0/16.

#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "FakeHlds.h"
#include "LoopbackClient.h"
#include "query/Packets.h"
#include "query/ServerInfo.h"

namespace vistral::e2e {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// The second and third bytes are zero, so every copy of this challenge needs an explicit length.
// The configs below spell the same four bytes as the hex text 5a000001.
const ChallengeBytes kChallenge{'\x5A', '\x00', '\x00', '\x01'};

struct KindCase {
    std::string request;
    std::string_view kind;
};

// One request of every kind, for a server whose challenge is kChallenge.
std::vector<KindCase> EveryKind() {
    // Built from pointer and size, because a conversion from a C string would stop at the first
    // zero byte and leave only 5A.
    const std::string challenge(kChallenge.data(), kChallenge.size());
    // The kind names are the counter names looked up in the stats. In the "details" request the
    // literal is broken after the last FF, since the hex escape would otherwise take in the
    // letters "de", and the s suffix keeps the trailing zero byte as part of the request.
    return {
        {std::string(kInfoStringQuery), "infostring"},
        {std::string(kEngineInfoQuery), "engine_info"},
        {std::string(kEngineInfoQuery) + challenge, "engine_info_with_challenge"},
        {std::string(kPlayersProbe), "players_probe"},
        {std::string(kPlayersChallengeProbe), "players_challenge_probe"},
        {std::string(kPlayersQuery), "players"},
        {std::string(kRulesChallengeProbe), "rules_challenge_probe"},
        {std::string(kRulesQuery), "rules"},
        {PlayersRequestWithChallenge(kChallenge), "players_with_challenge"},
        {RulesRequestWithChallenge(kChallenge), "rules_with_challenge"},
        {"\xFF\xFF\xFF\xFF"
         "details\0"s,
         "details"},
        {"hello", "other"},
    };
}

// Two servers run in one process, and nearly all the traffic goes to the first. The second gets a
// single infostring, so a counter shared between servers would show up as a wrong number on one of
// them.
TEST(FakeHldsProcess, CountsEveryRequestKindPerServer) {
    FakeHlds fake(R"(
server 127.23.1.1:27015 source
challenge 5a000001

server 127.23.1.2:27015 goldsrc
)");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    LoopbackClient client;
    // Kind k is sent k + 1 times, so that no count can stand in for another.
    const auto kinds = EveryKind();
    std::uint64_t sent = 0;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        for (std::size_t n = 0; n <= k; ++n) {
            client.Send("127.23.1.1:27015", kinds[k].request);
            ++sent;
        }
    }
    client.Send("127.23.1.2:27015", kInfoStringQuery);
    // The total spans both servers. With 12 kinds the first one gets 1 + 2 + ... + 12 = 78
    // requests, and the second adds one, so the wait is for 79.
    const std::string stats = fake.WaitForStats(sent + 1);
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        EXPECT_EQ(StatsCount(stats, "127.23.1.1:27015", kinds[k].kind), k + 1) << kinds[k].kind;
        // The second server must show 0 for the kinds it was never sent, not merely a small count.
        const std::uint64_t other = kinds[k].kind == "infostring" ? 1 : 0;
        EXPECT_EQ(StatsCount(stats, "127.23.1.2:27015", kinds[k].kind), other) << kinds[k].kind;
    }
    EXPECT_EQ(StatsCount(stats, "127.23.1.1:27015", "received"), sent);
    EXPECT_EQ(StatsCount(stats, "127.23.1.2:27015", "received"), 1u);
    EXPECT_EQ(StatsCount(stats, "127.23.1.2:27015", "sent"), 1u);
}

TEST(FakeHldsProcess, SilentServerCountsButNeverAnswers) {
    FakeHlds fake("server 127.23.2.1:27015 silent\nchallenge 5a000001\n");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    LoopbackClient client;
    const auto kinds = EveryKind();
    for (const KindCase& c : kinds) {
        client.Send("127.23.2.1:27015", c.request);
    }
    // Proving silence costs the whole timeout, so it is shorter than the default second. One call
    // is enough, as a reply to any of the requests would end it early.
    EXPECT_FALSE(client.Receive(300ms));
    // The counters show that the requests did arrive. Without them, the silence above could also
    // mean that the datagrams were lost on the way.
    const std::string stats = fake.WaitForStats(kinds.size());
    for (const KindCase& c : kinds) {
        EXPECT_EQ(StatsCount(stats, "127.23.2.1:27015", c.kind), 1u) << c.kind;
    }
    EXPECT_EQ(StatsCount(stats, "127.23.2.1:27015", "sent"), 0u);
}

TEST(FakeHldsProcess, OneLineServesAGroupOfConsecutiveAddresses) {
    constexpr int kCount = 300;  // from 127.23.3.200 over into 127.23.4.x
    FakeHlds fake("servers 127.23.3.200:27100 " + std::to_string(kCount) +
                  " goldsrc\nname Box {n} at {addr}\n");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    std::set<std::string> expected;
    for (int i = 0; i < kCount; ++i) {
        const int host = 200 + i;
        const std::string address = "127.23." + std::to_string(3 + host / 256) + "." +
                                    std::to_string(host % 256) + ":27100";
        // Holds the name the server should report, then '|', then the address it should answer
        // from. A server that fills in the wrong number or address, or replies from another
        // socket, breaks the match.
        expected.insert("Box " + std::to_string(i + 1) + " at " + address + "|" + address);
    }
    LoopbackClient client;
    std::set<std::string> answered;
    constexpr std::size_t kBatch = 50;  // keeps the replies within the socket's buffer
    auto next = expected.begin();
    while (next != expected.end()) {
        std::size_t batch = 0;
        // The set is ordered as text, not by address, which does not matter here: each entry
        // carries its own target after the '|'. The 300 entries make six batches.
        for (; next != expected.end() && batch < kBatch; ++next, ++batch) {
            client.Send(next->substr(next->find('|') + 1), kEngineInfoQuery);
        }
        // A lost reply only makes this list shorter. The missing server then shows up by name when
        // the two sets are compared at the end.
        for (const Received& reply : client.ReceiveMany(batch)) {
            const auto fields = DecodeGoldSrcInfo(reply.bytes, reply.sender);
            ASSERT_TRUE(fields);
            answered.insert((*fields)[Field::Name] + "|" + reply.sender);
        }
    }
    EXPECT_EQ(answered, expected);
}

TEST(FakeHldsProcess, RefusesBadConfigsWithTheirLineNumber) {
    struct Case {
        std::string config;
        // Only a part of the expected error output, so a case may give just the start of a
        // message.
        std::string message;
    };
    const Case cases[] = {
        // Refused before any bind, and the test runs in its own netns anyway.
        {"server 10.1.2.3:27015 goldsrc\n", "line 1: 10.1.2.3 is not a loopback address"},  // netns
        {"server 192.168.1.1 source\n", "line 1: 192.168.1.1 is not a loopback address"},   // netns
        {"\nservers 127.255.255.250:27015 10 goldsrc\n", "line 2: the address range leaves"},
        {"server 127.23.5.1:27015 quake\n", "line 1: expected goldsrc, source or silent"},
        {"server 127.23.5.1:27015 goldsrc\nplayer many Bob\n", "line 2: expected a number"},
        {"name Lonely\n", "line 1: 'name' before the first server line"},
        {"server 127.23.5.1:27015 goldsrc\ncolour red\n", "line 2: unknown setting 'colour'"},
        {"server 127.23.5.1:27015 goldsrc\nserver 127.23.5.1:27015 source\n",
         "line 2: 127.23.5.1:27015 is used twice"},
        {"server 127.23.5.1:27015 source\nchallenge 12345\n", "line 2: expected 'random'"},
        {"server 127.23.5.1:27015 goldsrc\nsplit goldsrc\ncompress 1\n",
         "line 1: only the Source split forms are compressed"},
        {"server 127.23.5.1:27015 source\nsplit_order sideways\n",
         "line 2: expected in, reverse or shuffle"},
        {"# nothing\n", "no servers"},
    };
    for (const Case& c : cases) {
        FakeHlds fake(c.config);
        EXPECT_FALSE(fake.ready()) << c.config;
        // Waiting for the exit comes before the search through the errors, so the process has
        // written all it will write by then.
        EXPECT_EQ(fake.WaitForExit(5s), 2) << c.config;
        EXPECT_NE(fake.Errors().find(c.message), std::string::npos)
            << c.config << " gave: " << fake.Errors();
    }
}

TEST(FakeHldsProcess, RefusesRulesTooLongForTheGoldSrcSplitForm) {
    std::string config = "server 127.23.6.1:27015 goldsrc\n";
    // The 400 names and values alone come to 29,090 bytes. The GoldSrc split header keeps its part
    // count in four bits, so a reply cannot be cut into more than 15 parts.
    for (int i = 0; i < 400; ++i) {
        config += "rule long_rule_" + std::to_string(i) + " " + std::string(60, 'v') + "\n";
    }
    FakeHlds fake(config);
    EXPECT_FALSE(fake.ready());
    EXPECT_EQ(fake.WaitForExit(5s), 2);
    EXPECT_NE(fake.Errors().find("too long"), std::string::npos) << fake.Errors();
}

TEST(FakeHldsProcess, WritesStatsOnSigusr1AndStopsCleanlyOnSigterm) {
    FakeHlds fake("server 127.23.7.1:27015 goldsrc\n", {"--stats-interval", "600000"});
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    EXPECT_EQ(fake.ReadyFile(), "ready 1\n");
    LoopbackClient client;
    // Ask waits for each reply, so all three requests have been handled before the signal goes
    // out. With plain sends the signal could overtake them.
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(client.Ask("127.23.7.1:27015", kInfoStringQuery).empty());
    }
    // The interval is long, so only the signal makes it write.
    ASSERT_EQ(kill(fake.pid(), SIGUSR1), 0);
    EXPECT_EQ(StatsCount(fake.WaitForStats(3), "127.23.7.1:27015", "infostring"), 3u);

    for (int i = 0; i < 2; ++i) {
        ASSERT_FALSE(client.Ask("127.23.7.1:27015", kPlayersQuery).empty());
    }
    // No second signal is sent, so the two players requests can reach the stats only through a
    // write made while stopping. The expected total is 3 + 2 = 5.
    EXPECT_EQ(fake.Stop(), 0);
    const std::string stats = fake.WaitForStats(5);
    EXPECT_EQ(StatsCount(stats, "127.23.7.1:27015", "players"), 2u);
    EXPECT_EQ(StatsCount(stats, "127.23.7.1:27015", "received"), 5u);
}

}  // namespace
}  // namespace vistral::e2e
