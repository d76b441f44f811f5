// The details request through the whole engine against fakehlds: GoldSrc's
// plain players and rules queries, Source's challenge exchange, rules split
// over datagrams in every header form (big servers' players too, shuffled and
// compressed), and challenges from other servers. The
// tests in this file own the addresses 127.33.0.0/16.

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "EngineHarness.h"
#include "Printers.h"
#include "query/Details.h"
#include "query/Packets.h"
#include "query/SplitAssembler.h"

namespace vistral::e2e {
namespace {

constexpr std::string_view kPlayers = R"(
player 12 Alice
player -3 Bob the Builder
player 5 Привет
)";

// As the details list shows them: sorted, Cyrillic in Windows-1251 ("Привет").
const std::vector<Player> kExpectedPlayers{
    {"Alice", 12}, {"Bob the Builder", -3}, {"\xCF\xF0\xE8\xE2\xE5\xF2", 5}};

const std::vector<Rule> kShortRules{
    {"mp_timelimit", "20"}, {"sv_contact", "admin@example.com"}, {"sv_motd", "Привет мир"}};

// About 6 KB of rules: four parts of 1400 bytes, or five of 1260.
std::vector<Rule> LongRules() {
    std::vector<Rule> rules;
    for (int i = 0; i < 120; ++i) {
        const std::string number = std::to_string(1000 + i).substr(1);
        rules.push_back({"sv_rule_" + number, "value " + number + " of a long reply"});
    }
    rules.push_back({"sv_motd", "Привет мир"});
    return rules;
}

std::string RuleLines(const std::vector<Rule>& rules) {
    std::string lines;
    for (const Rule& rule : rules) {
        lines += "rule " + rule.name + " " + rule.value + "\n";
    }
    return lines;
}

struct Case {
    std::string_view address;
    std::string settings;  // after the server line
    std::vector<Rule> rules;
    std::size_t partSize;  // 0: the rules come in one datagram
};

std::vector<Case> Cases() {
    return {
        {"127.33.1.1:27015", "goldsrc\n", kShortRules, 0},
        // Challenge bytes with a zero in them.
        {"127.33.2.1:27015", "source\nchallenge 12340078\n", kShortRules, 0},
        {"127.33.3.1:27015", "goldsrc\nsplit goldsrc\n", LongRules(), 1400},
        {"127.33.4.1:27015", "source\nsplit source\nchallenge 00ab0012\n", LongRules(), 1260},
    };
}

// Waits until the server has answered every request the engine sent it, and
// the engine has handled every answer (two rounds: challenges, then players
// and rules). The server's settled counters.
std::optional<ServerCounts> SettleExchange(FakeHlds& fake, TestEngine& engine,
                                           std::string_view address) {
    for (std::uint64_t round = 0; round < 2; ++round) {
        if (!SettledCounts(fake, address, round) || !engine.Settle(0, 0)) {
            return std::nullopt;
        }
    }
    return SettledCounts(fake, address, 2);
}

TEST(EngineDetails, PlayersAndAllRulesArriveInOrderFromEitherEngine) {
    const std::vector<Case> cases = Cases();
    std::string config;
    for (const Case& c : cases) {
        config += "server " + std::string(c.address) + " " + c.settings + std::string(kPlayers) +
                  RuleLines(c.rules);
    }
    FakeHlds fake(config);
    ASSERT_TRUE(fake.ready()) << fake.Errors();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        RecordingSink sink;
        TestEngine engine(QueryEngine::Echo::IfAllowed, &sink);
        engine.Start();
        const Endpoint server = At(c.address);
        engine.engine().RequestDetails(server);
        const auto counts = SettleExchange(fake, engine, c.address);
        ASSERT_TRUE(counts);

        const bool source = c.settings.starts_with("source");
        if (source) {
            // Every challenge answered once, with the server's own bytes: a probe
            // carrying other bytes would be counted as a probe again.
            const std::size_t challenges = engine.Seen(ReplyKind::Challenge, server);
            EXPECT_GE(challenges, 1u);
            EXPECT_EQ(counts->at("players_with_challenge"), challenges);
            EXPECT_EQ(counts->at("rules_with_challenge"), challenges);
            EXPECT_EQ(counts->at("players_challenge_probe"), 1u);
            EXPECT_EQ(counts->at("rules_challenge_probe"), 1u);
        } else {
            EXPECT_EQ(counts->at("players"), 1u);
            EXPECT_EQ(counts->at("rules"), 1u);
            EXPECT_EQ(engine.Seen(ReplyKind::Challenge, server), 0u);
        }

        // One delivery per answered request (Source answers only those with its
        // challenge, GoldSrc the plain ones), each whole.
        const auto players = sink.Players();
        EXPECT_EQ(players.size(), counts->at(source ? "players_with_challenge" : "players"));
        for (const std::string& datagram : players) {
            EXPECT_EQ(DecodePlayers(datagram), kExpectedPlayers);
        }
        const auto rules = sink.Rules();
        EXPECT_EQ(rules.size(), counts->at(source ? "rules_with_challenge" : "rules"));
        for (const std::string& text : rules) {
            EXPECT_EQ(DecodeRules(text), c.rules);
        }

        if (c.partSize == 0) {
            EXPECT_EQ(engine.Seen(ReplyKind::Rules, server), rules.size());
            continue;
        }
        // Split: every part before the last of a reply is a full one.
        const auto firsts = engine.SeenSizes(ReplyKind::SplitRulesFirst, server);
        const auto laters = engine.SeenSizes(ReplyKind::SplitPart, server);
        EXPECT_EQ(firsts.size(), rules.size());
        EXPECT_THAT(firsts, ::testing::Each(c.partSize));
        ASSERT_FALSE(laters.empty());
        EXPECT_EQ(laters.size() % firsts.size(), 0u);
        const std::size_t later = laters.size() / firsts.size();
        for (std::size_t i = 0; i < laters.size(); ++i) {
            if ((i + 1) % later != 0) {
                EXPECT_EQ(laters[i], c.partSize) << "part " << i % later + 1;
            } else {
                EXPECT_LT(laters[i], c.partSize);
            }
        }
    }
}

// Big servers: 64 players and 200 rules come split over datagrams, in every
// header form, shuffled, compressed. Each reply reaches the sink once, whole.
TEST(EngineDetails, BigServersShowEveryPlayerAndRuleOnce) {
    const std::string big = "fill_players 64\nfill_rules 200\n";
    const std::pair<std::string_view, std::string> servers[] = {
        {"127.33.20.1:27015", "goldsrc\nsplit goldsrc\nsplit_order shuffle\n"},
        {"127.33.20.2:27015", "source\nsplit source\nsplit_order reverse\n"},
        {"127.33.20.3:27015",
         "source\nsplit source\ncompress 1\nsplit_size 300\nsplit_order shuffle\n"},
        {"127.33.20.4:27015", "source\nsplit source-early\ncompress 1\nsplit_size 300\n"},
    };
    std::string config;
    for (const auto& [address, settings] : servers) {
        config += "server " + std::string(address) + " " + settings + big;
    }
    FakeHlds fake(config);
    ASSERT_TRUE(fake.ready()) << fake.Errors();

    std::vector<std::string> names;
    for (int i = 1; i <= 64; ++i) {
        names.push_back("Player " + std::to_string(100 + i).substr(1) + " of a big server");
    }
    std::vector<Rule> expectedRules;
    for (int i = 1; i <= 200; ++i) {
        const std::string number = std::to_string(1000 + i).substr(1);
        expectedRules.push_back({"sv_big_rule_" + number, "value " + number});
    }

    for (const auto& [address, settings] : servers) {
        SCOPED_TRACE(address);
        RecordingSink sink;
        TestEngine engine(QueryEngine::Echo::IfAllowed, &sink);
        engine.Start();
        const Endpoint server = At(address);
        engine.engine().RequestDetails(server);
        const auto counts = SettleExchange(fake, engine, address);
        ASSERT_TRUE(counts);
        const bool source = settings.starts_with("source");

        // Every part went through the assembler, none on its own.
        EXPECT_EQ(engine.Seen(ReplyKind::Players, server), 0u);
        EXPECT_EQ(engine.Seen(ReplyKind::Rules, server), 0u);

        const auto players = sink.Players();
        EXPECT_EQ(players.size(), counts->at(source ? "players_with_challenge" : "players"));
        for (const std::string& datagram : players) {
            std::vector<std::string> got;
            for (const Player& player : DecodePlayers(datagram)) {
                got.push_back(player.name);
            }
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, names);
        }
        const auto rules = sink.Rules();
        EXPECT_EQ(rules.size(), counts->at(source ? "rules_with_challenge" : "rules"));
        for (const std::string& text : rules) {
            EXPECT_EQ(DecodeRules(text), expectedRules);
        }
        EXPECT_FALSE(players.empty());
        EXPECT_FALSE(rules.empty());
        // Each of those replies came in two parts or more.
        EXPECT_GE(engine.Seen(ReplyKind::SplitPart, server) +
                      engine.Seen(ReplyKind::SplitRulesFirst, server),
                  2 * (players.size() + rules.size()));
    }
}

// A socket bound to one loopback address, standing in for a server whose
// datagrams the test writes itself.
class RawServer {
  public:
    explicit RawServer(const Endpoint& at) : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = at.address;
        address.sin_port = htons(at.port);
        bound_ =
            fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawServer() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;
    bool bound() const { return bound_; }
    bool SendTo(std::uint16_t port, std::string_view datagram) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        return sendto(fd_, datagram.data(), datagram.size(), 0,
                      reinterpret_cast<const sockaddr*>(&to),
                      sizeof to) == static_cast<ssize_t>(datagram.size());
    }

  private:
    int fd_;
    bool bound_ = false;
};

// A split reply still coming when the details request moves to another server
// is not shown as that server's rules, neither whole nor when its time is up.
TEST(EngineDetails, ASplitReplyOfThePreviousServerIsNotShownForTheNext) {
    FakeHlds fake(R"(
server 127.33.21.2 goldsrc
rule mp_timelimit 20
)");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    const Endpoint first = At("127.33.21.1:27015");
    const Endpoint second = At("127.33.21.2:27015");
    RawServer big(first);
    ASSERT_TRUE(big.bound());
    std::string rules = std::string(4, '\xFF') + "E" + std::string(2, '\0');
    for (int i = 0; i < 200; ++i) {
        rules += "sv_big_rule_" + std::to_string(i) + '\0' + "value" + '\0';
    }
    // Three GoldSrc parts: FE FF FF FF, id, number << 4 | total.
    std::vector<std::string> parts;
    for (std::size_t number = 0; number < 3; ++number) {
        std::string part("\xFE\xFF\xFF\xFF\x07\x00\x00\x00", 8);
        part += static_cast<char>(number << 4 | 3);
        const std::size_t size = rules.size() / 3 + 1;
        parts.push_back(part + rules.substr(number * size, size));
    }

    RecordingSink sink;
    TestEngine engine(QueryEngine::Echo::IfAllowed, &sink);
    engine.Start();
    const std::uint16_t port = engine.engine().Udp().LocalPort();
    engine.engine().RequestDetails(first);
    ASSERT_TRUE(big.SendTo(port, parts[0]));
    ASSERT_TRUE(engine.Settle(0, 0));
    engine.engine().RequestDetails(second);
    ASSERT_TRUE(big.SendTo(port, parts[2]));
    ASSERT_TRUE(big.SendTo(port, parts[1]));
    ASSERT_TRUE(SettledCounts(fake, "127.33.21.2:27015"));
    ASSERT_TRUE(engine.Settle(0, 0));
    // Past the wait for further parts, when a pending reply would be given.
    std::this_thread::sleep_for(SplitAssembler::kLongestLife);
    ASSERT_TRUE(engine.Settle(0, 0));

    EXPECT_EQ(engine.Seen(ReplyKind::SplitRulesFirst, first), 1u);
    EXPECT_EQ(engine.Seen(ReplyKind::SplitPart, first), 2u);
    const auto texts = sink.Rules();
    ASSERT_FALSE(texts.empty());  // the second server's own rules
    for (const std::string& text : texts) {
        EXPECT_EQ(DecodeRules(text), (std::vector<Rule>{{"mp_timelimit", "20"}}));
    }
}

// A big server's players split over three datagrams of which one is lost or
// does not belong: the players that came are delivered, marked as not whole,
// once the reply's time is up; all three parts make a whole reply.
TEST(EngineDetails, ASplitPlayersReplyThatLostAPartIsDeliveredAsPartial) {
    std::string players = std::string(4, '\xFF') + "D" + static_cast<char>(40);
    for (int i = 0; i < 40; ++i) {
        players += std::string(1, '\0') + "Player " + std::to_string(i) + " of forty" + '\0' +
                   std::string(8, '\0');
    }
    // GoldSrc parts: FE FF FF FF, id, number << 4 | total.
    const std::size_t size = players.size() / 3 + 1;
    const auto part = [&](std::size_t number, std::size_t total) {
        std::string header("\xFE\xFF\xFF\xFF\x09\x00\x00\x00", 8);
        header += static_cast<char>(number << 4 | total);
        return header + players.substr(number * size, size);
    };
    struct LossCase {
        const char* what;
        const char* address;
        std::vector<std::string> parts;
        Completeness completeness;
        std::size_t shown;  // players decoded
    };
    const LossCase cases[] = {
        {"all three parts",
         "127.33.22.1:27015",
         {part(2, 3), part(0, 3), part(1, 3)},
         Completeness::Whole,
         40},
        {"the last part lost",
         "127.33.22.2:27015",
         {part(0, 3), part(1, 3)},
         Completeness::Partial,
         26},
        {"the middle part numbered as one of four",
         "127.33.22.3:27015",
         {part(0, 3), part(1, 4), part(2, 3)},
         Completeness::Partial,
         13},
    };
    for (const LossCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Endpoint server = At(c.address);
        RawServer raw(server);
        ASSERT_TRUE(raw.bound());
        RecordingSink sink;
        TestEngine engine(QueryEngine::Echo::IfAllowed, &sink);
        engine.Start();
        engine.engine().RequestDetails(server);
        for (const std::string& datagram : c.parts) {
            ASSERT_TRUE(raw.SendTo(engine.engine().Udp().LocalPort(), datagram));
        }
        ASSERT_TRUE(WaitUntil([&] { return !sink.Players().empty(); }));
        ASSERT_TRUE(engine.Settle(0, 0));
        EXPECT_EQ(sink.PlayersCompleteness(), std::vector<Completeness>{c.completeness});
        const auto datagrams = sink.Players();
        ASSERT_EQ(datagrams.size(), 1u);
        EXPECT_EQ(static_cast<std::uint8_t>(datagrams[0][5]), 40u);  // the count says 40
        EXPECT_EQ(DecodePlayers(datagrams[0]).size(), c.shown);
    }
}

// Only the server whose details were asked for gets the players and rules
// requests; another server's challenge is not answered with them.
TEST(EngineDetails, AChallengeFromAnotherServerIsNotAnswered) {
    FakeHlds fake(R"(
server 127.33.9.1 source
challenge 12340078
player 12 Alice
rule mp_timelimit 20

server 127.33.9.2 source
challenge 0000abcd
player 99 Mallory
rule mp_timelimit 99
)");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    RecordingSink sink;
    TestEngine engine(QueryEngine::Echo::IfAllowed, &sink);
    engine.Start();
    const Endpoint target = At("127.33.9.1:27015");
    const Endpoint other = At("127.33.9.2:27015");
    engine.engine().RequestDetails(target);
    // The other server challenges the engine's socket too.
    ASSERT_TRUE(engine.engine().Udp().Send(other, kPlayersChallengeProbe));
    ASSERT_TRUE(engine.engine().Udp().Send(other, kRulesChallengeProbe));

    ASSERT_TRUE(SettledCounts(fake, "127.33.9.2:27015"));
    const auto targetCounts = SettleExchange(fake, engine, "127.33.9.1:27015");
    ASSERT_TRUE(targetCounts);
    const auto otherCounts = SettledCounts(fake, "127.33.9.2:27015", 1);
    ASSERT_TRUE(otherCounts);

    EXPECT_EQ(engine.Seen(ReplyKind::Challenge, other), 2u);
    EXPECT_EQ(otherCounts->at("players_with_challenge"), 0u);
    EXPECT_EQ(otherCounts->at("rules_with_challenge"), 0u);
    EXPECT_EQ(otherCounts->at("engine_info_with_challenge"), 0u);
    EXPECT_EQ(otherCounts->at("received"), 2u);
    EXPECT_GE(targetCounts->at("players_with_challenge"), 1u);

    const auto players = sink.Players();
    ASSERT_FALSE(players.empty());
    for (const std::string& datagram : players) {
        EXPECT_EQ(DecodePlayers(datagram), (std::vector<Player>{{"Alice", 12}}));
    }
    const auto rules = sink.Rules();
    ASSERT_FALSE(rules.empty());
    for (const std::string& text : rules) {
        EXPECT_EQ(DecodeRules(text), (std::vector<Rule>{{"mp_timelimit", "20"}}));
    }
}

}  // namespace
}  // namespace vistral::e2e
