// Players and rules from fakehlds: the challenge exchange, the plain GoldSrc
// queries, Cyrillic names and players and rules split over datagrams (also
// compressed), read back with the engine's decoders. The tests in this file own the addresses
// 127.22.0.0/16.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "FakeHlds.h"
#include "LoopbackClient.h"
#include "Printers.h"
#include "SplitParts.h"
#include "query/Details.h"
#include "query/Packets.h"

namespace vistral::e2e {
namespace {

using namespace std::string_literals;
using ::testing::UnorderedElementsAre;

// These must match the addresses in kServers: the first server speaks GoldSrc, the second has a
// fixed challenge and the third sets none.
constexpr std::string_view kGoldSrc = "127.22.1.1:27015";
constexpr std::string_view kSource = "127.22.1.2:27015";
constexpr std::string_view kRandomSource = "127.22.1.3:27015";

// The three servers hold the same players and rules, so one set of expected values serves them
// all. A negative score and a name with spaces are among them on purpose of coverage: both must
// survive the config parser and the reply.
constexpr std::string_view kServers = R"(
server 127.22.1.1:27015 goldsrc
player 12 Alice
player -3 Bob the Builder
rule mp_timelimit 20
rule sv_contact admin@example.com

server 127.22.1.2:27015 source
challenge 007f00c3
player 12 Alice
player -3 Bob the Builder
rule mp_timelimit 20
rule sv_contact admin@example.com

# a random challenge
server 127.22.1.3:27015 source
player 12 Alice
player -3 Bob the Builder
rule mp_timelimit 20
rule sv_contact admin@example.com
)";

// The bytes of `challenge 007f00c3` in written order. Its zero bytes would cut the value short if
// it were handled as a C string.
const ChallengeBytes kChallenge{'\x00', '\x7F', '\x00', '\xC3'};
const ChallengeBytes kAsking{'\xFF', '\xFF', '\xFF', '\xFF'};
// Differs from kChallenge in the last byte alone, so a comparison that stopped early, at a zero
// byte for instance, would wrongly accept it.
const ChallengeBytes kWrong{'\x00', '\x7F', '\x00', '\xC4'};

// In config order: the tests compare this list with EXPECT_EQ, so the order in the reply counts,
// unlike that of the players, who are matched in any order.
const std::vector<Rule> kRules{{"mp_timelimit", "20"}, {"sv_contact", "admin@example.com"}};

TEST(FakeHldsDetails, SourceGivesItsChallengeToEveryProbe) {
    FakeHlds fake(kServers);
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    const std::string probes[] = {
        std::string(kPlayersProbe),         std::string(kPlayersChallengeProbe),
        std::string(kRulesChallengeProbe),  PlayersRequestWithChallenge(kAsking),
        RulesRequestWithChallenge(kAsking), PlayersRequestWithChallenge(kWrong),
        RulesRequestWithChallenge(kWrong),
    };
    LoopbackClient client;
    for (const std::string& probe : probes) {
        const std::string reply = client.Ask(kSource, probe);
        ASSERT_EQ(ClassifyReply(reply), ReplyKind::Challenge) << "probe size " << probe.size();
        // Four 0xFF bytes, the kind byte and the four challenge bytes.
        EXPECT_EQ(reply.size(), 9u);
        EXPECT_EQ(ChallengeOf(reply), kChallenge);
    }
}

TEST(FakeHldsDetails, SourceAnswersRequestsCarryingItsChallenge) {
    FakeHlds fake(kServers);
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    LoopbackClient client;
    for (const std::string_view address : {kSource, kRandomSource}) {
        // The challenge is taken from the reply, not from kChallenge, because the value of
        // kRandomSource is not known beforehand. The same value then serves both the players and
        // the rules request.
        const auto challenge = ChallengeOf(client.Ask(address, kPlayersChallengeProbe));
        ASSERT_TRUE(challenge) << address;

        const std::string players = client.Ask(address, PlayersRequestWithChallenge(*challenge));
        ASSERT_EQ(ClassifyReply(players), ReplyKind::Players) << address;
        EXPECT_THAT(DecodePlayers(players),
                    UnorderedElementsAre(Player{"Alice", 12}, Player{"Bob the Builder", -3}));

        const std::string rules = client.Ask(address, RulesRequestWithChallenge(*challenge));
        ASSERT_EQ(ClassifyReply(rules), ReplyKind::Rules) << address;
        EXPECT_EQ(DecodeRules(RulesText(rules)), kRules) << address;
    }
}

TEST(FakeHldsDetails, GoldSrcAnswersThePlainPlayersAndRulesQueries) {
    FakeHlds fake(kServers);
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    LoopbackClient client;
    const std::string players = client.Ask(kGoldSrc, kPlayersQuery);
    ASSERT_EQ(ClassifyReply(players), ReplyKind::Players);
    EXPECT_EQ(players[5], '\x02');  // the count
    EXPECT_EQ(players[6], '\x01');  // GoldSrc numbers players from 1
    EXPECT_THAT(DecodePlayers(players),
                UnorderedElementsAre(Player{"Alice", 12}, Player{"Bob the Builder", -3}));

    const std::string rules = client.Ask(kGoldSrc, kRulesQuery);
    ASSERT_EQ(ClassifyReply(rules), ReplyKind::Rules);
    // The rule count is 16 bits, low byte first, so 2 is 02 00; the s suffix keeps the zero byte
    // in the literal.
    EXPECT_EQ(rules.substr(5, 2), "\x02\x00"s);
    EXPECT_EQ(DecodeRules(RulesText(rules)), kRules);
}

// A request the server ignores, then one it answers: the first datagram back
// must be the answer to the second, so nothing came for the first.
TEST(FakeHldsDetails, EachPersonalityIgnoresTheOtherOnesQueries) {
    FakeHlds fake(kServers);
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    struct Case {
        std::string_view address;
        std::string ignored;
    };
    // kChallenge is the right value for kSource, yet the GoldSrc server has to stay silent on it
    // just as on the asking value.
    const Case cases[] = {
        {kGoldSrc, std::string(kPlayersProbe)},
        {kGoldSrc, std::string(kPlayersChallengeProbe)},
        {kGoldSrc, std::string(kRulesChallengeProbe)},
        {kGoldSrc, PlayersRequestWithChallenge(kAsking)},
        {kGoldSrc, RulesRequestWithChallenge(kChallenge)},
        {kSource, std::string(kInfoStringQuery)},
        {kSource, std::string(kPlayersQuery)},
        {kSource, std::string(kRulesQuery)},
    };
    LoopbackClient client;
    for (const Case& c : cases) {
        client.Send(c.address, c.ignored);
        const std::string reply = client.Ask(c.address, kEngineInfoQuery);
        const ReplyKind info =
            c.address == kGoldSrc ? ReplyKind::GoldSrcInfo : ReplyKind::SourceInfo;
        EXPECT_EQ(ClassifyReply(reply), info) << c.address << " request size " << c.ignored.size();
    }
}

TEST(FakeHldsDetails, CyrillicNamesDecodeToWindows1251) {
    FakeHlds fake(R"(
server 127.22.2.1:27015 goldsrc
player 10 Привет
player -2 Вася Пупкин
player 0 Mixed Имя

server 127.22.2.2:27015 source
challenge 01020304
player 10 Привет
player -2 Вася Пупкин
player 0 Mixed Имя
)");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    LoopbackClient client;
    // The Source request carries the bytes of `challenge 01020304` straight away, so no probe is
    // needed first.
    const std::string replies[] = {
        client.Ask("127.22.2.1:27015", kPlayersQuery),
        client.Ask("127.22.2.2:27015", PlayersRequestWithChallenge({1, 2, 3, 4})),
    };
    for (const std::string& reply : replies) {
        ASSERT_EQ(ClassifyReply(reply), ReplyKind::Players);
        EXPECT_NE(reply.find("Привет"), std::string::npos);  // UTF-8 on the wire
        // The decoder converts to Windows-1251, one byte a letter: the first name takes 12 bytes
        // in the reply and 6 here.
        EXPECT_THAT(DecodePlayers(reply),
                    UnorderedElementsAre(Player{"\xCF\xF0\xE8\xE2\xE5\xF2", 10},
                                         Player{"\xC2\xE0\xF1\xFF \xCF\xF3\xEF\xEA\xE8\xED", -2},
                                         Player{"Mixed \xC8\xEC\xFF", 0}));
    }
}

// A config with `count` rules whose 'E' reply is far longer than one datagram.
std::vector<Rule> ManyRules(std::size_t count) {
    std::vector<Rule> rules;
    for (std::size_t i = 0; i < count; ++i) {
        // Starting at 1000 keeps the numbers at four digits for the counts used here, and the i %
        // 40 trailing x's vary the lengths, so that part borders fall at different places within a
        // rule. For i = 41 the rule is fake_rule_1041 with the value "value 1041-x".
        const std::string n = std::to_string(1000 + i);
        rules.push_back({"fake_rule_" + n, "value " + n + "-" + std::string(i % 40, 'x')});
    }
    return rules;
}

// Keeps the order of the list, so the decoded reply can be compared with the list itself.
std::string ConfigLines(const std::vector<Rule>& rules) {
    std::string lines;
    for (const Rule& rule : rules) {
        lines += "rule " + rule.name + " " + rule.value + "\n";
    }
    return lines;
}

// The parts of one split reply, in part order; they must all come.
std::vector<std::string> ReceiveParts(LoopbackClient& client,
                                      std::size_t (*total)(std::string_view),
                                      std::size_t (*number)(std::string_view)) {
    // The two callbacks read the total and the part number from the header, whose layout depends
    // on the split form. No reply gives an empty list, which the callers' size checks catch.
    const auto first = client.Receive();
    if (!first) {
        return {};
    }
    const std::size_t count = total(first->bytes);
    // The map sorts by part number, so the order of arrival does not matter; for a repeated number
    // the first copy stays.
    std::map<std::size_t, std::string> parts{{number(first->bytes), first->bytes}};
    for (const Received& part : client.ReceiveMany(count - 1)) {
        parts.emplace(number(part.bytes), part.bytes);
    }
    std::vector<std::string> ordered;
    // Stops at the first gap: parts 0, 1 and 3 of 4 give a list of two, so a lost part shows up as
    // a short list and not as a hole in the text.
    for (std::size_t i = 0; i < count && parts.contains(i); ++i) {
        ordered.push_back(parts[i]);
    }
    return ordered;
}

// The 120 rules take 5580 bytes with their terminators, and 7 bytes of reply header make 5587. At
// 1391 bytes of payload a part, that is four full parts and a fifth with 23 bytes.
TEST(FakeHldsDetails, LongRulesComeInPartsOfExactly1400Bytes) {
    const std::vector<Rule> rules = ManyRules(120);
    FakeHlds fake("server 127.22.3.1:27015 goldsrc\n" + ConfigLines(rules) +
                  "server 127.22.3.2:27015 source\nchallenge 00000001\n" + ConfigLines(rules));
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    struct Case {
        std::string_view address;
        std::string request;
    };
    const Case cases[] = {
        {"127.22.3.1:27015", std::string(kRulesQuery)},
        {"127.22.3.2:27015", RulesRequestWithChallenge({0, 0, 0, 1})},
    };
    LoopbackClient client;
    for (const Case& c : cases) {
        client.Send(c.address, c.request);
        // Byte 8 packs both values, the total in the low four bits and the number in the high
        // four, so 0x25 is part 2 of 5. The mask after the shift drops the sign bits that a
        // negative char would bring in.
        const auto parts = ReceiveParts(
            client, [](std::string_view p) -> std::size_t { return p[8] & 0x0F; },
            [](std::string_view p) -> std::size_t { return (p[8] >> 4) & 0x0F; });
        ASSERT_GE(parts.size(), 3u) << c.address;
        const std::string& first = parts.front();
        EXPECT_EQ(ClassifyReply(first), ReplyKind::SplitRulesFirst);
        EXPECT_EQ(SplitRulesHeaderSize(first), 9u);
        // The literal is in two pieces because E is a hex digit and would otherwise join the
        // escape before it.
        EXPECT_EQ(first.substr(9, 5),
                  "\xFF\xFF\xFF\xFF"
                  "E");
        std::string text = RulesText(first);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::string& part = parts[i];
            EXPECT_EQ(part.substr(0, 4), "\xFE\xFF\xFF\xFF");
            EXPECT_EQ(part.substr(4, 4), first.substr(4, 4)) << "one request id";
            if (i + 1 < parts.size()) {
                EXPECT_EQ(part.size(), kFullSplitPartSize) << "part " << i;
            } else {
                EXPECT_LT(part.size(), kFullSplitPartSize);
            }
            if (i > 0) {
                EXPECT_EQ(ClassifyReply(part), ReplyKind::SplitPart) << "part " << i;
                // A rule may be cut by a part border, so the text after the 9-byte headers is
                // joined in part order and decoded as a whole.
                text += RulesText(part, 9);
            }
        }
        EXPECT_EQ(DecodeRules(text), rules) << c.address;
    }
}

// A full part is 12 + 1248 = 1260 bytes. The 90 rules make a reply of 4042 bytes, which is three
// full parts and a fourth with 298 bytes of payload.
TEST(FakeHldsDetails, SourceSplitFormCarries1248BytesUnderA12ByteHeader) {
    const std::vector<Rule> rules = ManyRules(90);
    FakeHlds fake("server 127.22.4.1:27015 source\nchallenge 11223344\nsplit source\n" +
                  ConfigLines(rules));
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    LoopbackClient client;
    client.Send("127.22.4.1:27015", RulesRequestWithChallenge({0x11, 0x22, 0x33, 0x44}));
    // Here the total and the number have a byte each, at 8 and 9; the cast keeps values from 128
    // up from turning negative.
    const auto parts = ReceiveParts(
        client, [](std::string_view p) -> std::size_t { return static_cast<std::uint8_t>(p[8]); },
        [](std::string_view p) -> std::size_t { return static_cast<std::uint8_t>(p[9]); });
    ASSERT_GE(parts.size(), 3u);
    const std::string& first = parts.front();
    EXPECT_EQ(ClassifyReply(first), ReplyKind::SplitRulesFirst);
    EXPECT_EQ(SplitRulesHeaderSize(first), 12u);
    EXPECT_EQ(first[16], 'E');
    std::string text = RulesText(first);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        // 0x04E0 is 1248, low byte first. The last part states it too, though it carries less.
        EXPECT_EQ(part.substr(10, 2), "\xE0\x04") << "size field 1248, part " << i;
        if (i + 1 < parts.size()) {
            EXPECT_EQ(part.size(), 1260u) << "part " << i;
        } else {
            EXPECT_LE(part.size(), 1260u);
        }
        if (i > 0) {
            text += RulesText(part, 12);
        }
    }
    EXPECT_EQ(DecodeRules(text), rules);
}

}  // namespace
}  // namespace vistral::e2e

namespace vistral::e2e {
namespace {

// A big server's players of the older Source kind: the early 10-byte header,
// the id's top bit set, and the parts, in a shuffled order, carrying the size,
// the CRC32 and the bzip2 data of the whole reply.
TEST(FakeHldsDetails, CompressedPartsCarryTheWholeReplyBzip2edInShuffledOrder) {
    FakeHlds fake(R"(
server 127.22.8.1:27015 source
challenge 11223344
split source-early
compress 1
split_size 200
split_order shuffle
fill_players 64
)");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    LoopbackClient client;
    client.Send("127.22.8.1:27015", PlayersRequestWithChallenge({0x11, 0x22, 0x33, 0x44}));
    const auto first = client.Receive();
    ASSERT_TRUE(first);
    ASSERT_GE(first->bytes.size(), 10u);
    const std::size_t total = static_cast<std::uint8_t>(first->bytes[8]);
    // With a single part there would be no order to shuffle.
    ASSERT_GE(total, 2u);
    std::vector<Received> parts{*first};
    for (Received& part : client.ReceiveMany(total - 1)) {
        parts.push_back(std::move(part));
    }
    ASSERT_EQ(parts.size(), total);

    // `order` keeps the numbers as they arrived and `payloads` sorts them for joining. A repeated
    // number would leave `payloads` smaller than the total.
    std::vector<std::size_t> order;
    std::map<std::size_t, std::string> payloads;
    for (const Received& part : parts) {
        EXPECT_EQ(part.bytes.substr(0, 8), first->bytes.substr(0, 8)) << "one id";
        // The id fills bytes 4 to 7, low byte first, so its top bit sits in byte 7.
        EXPECT_EQ(static_cast<std::uint8_t>(part.bytes[7]) & 0x80, 0x80) << "compressed";
        order.push_back(static_cast<std::uint8_t>(part.bytes[9]));
        payloads[order.back()] = part.bytes.substr(10);
    }
    EXPECT_FALSE(std::is_sorted(order.begin(), order.end()));
    ASSERT_EQ(payloads.size(), total);
    std::string stream;
    for (const auto& [number, payload] : payloads) {
        stream += payload;
    }
    // Size and CRC32, little-endian, then the data.
    const auto word = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            // The cast to an unsigned byte comes before the widening, or a byte of 0x80 and up
            // would set the higher bits too. Bytes 01 02 00 00 give 513.
            value |= std::uint32_t{static_cast<std::uint8_t>(stream[at + i])} << (8 * i);
        }
        return value;
    };
    const std::uint32_t size = word(0);
    std::string reply(size, '\0');
    // Goes in as the room in the buffer and comes out as the bytes written: a reply longer than
    // its stated size fails the call, a shorter one the check after it.
    unsigned int replySize = size;
    std::string data = stream.substr(8);
    ASSERT_EQ(BZ2_bzBuffToBuffDecompress(reply.data(), &replySize, data.data(),
                                         static_cast<unsigned int>(data.size()), 0, 0),
              BZ_OK);
    ASSERT_EQ(replySize, size);
    // The checksum covers the uncompressed reply, not the bzip2 data.
    EXPECT_EQ(test::BitwiseCrc32(reply), word(4));
    const auto players = DecodePlayers(reply);
    ASSERT_EQ(players.size(), 64u);
    EXPECT_EQ(players.front().name, "Player 01 of a big server");
}

}  // namespace
}  // namespace vistral::e2e
