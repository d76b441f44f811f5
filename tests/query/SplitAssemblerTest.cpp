/*
 * Feeds datagrams cut from known replies into the assembler, and queries into the clock, with
 * hand-made times instead of sleeps, so every timeout is exact. A test cuts a reply with CutReply,
 * spoils, reorders or repeats its parts, passes them to Add with the sender and the server
 * currently wanted, then calls Expire to collect whatever never became whole. A reply therefore
 * comes out either of Add, whole, or of Expire, as the unbroken run of parts from its start. The
 * last two tests check how the query clock picks a ping's start time, grants challenge answers and
 * forgets old targets.
 */
#include "query/SplitAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ReplyBuilder.h"
#include "SplitParts.h"
#include "query/Details.h"
#include "query/QueryClock.h"

namespace vistral {
namespace {

using namespace std::chrono_literals;
using test::CutReply;
using test::Form;
using test::SplitForm;
using Clock = SplitAssembler::Clock;

// Addresses are in network byte order as a little-endian machine holds it: 0x0200007F lies in
// memory as 7F 00 00 02. Both endpoints share a port, so only the address tells them apart.
const Endpoint kServer{0x0200007F, 27015};  // 127.0.0.2
const Endpoint kOther{0x0300007F, 27015};

// The count goes out in two bytes, low byte first: 200 is C8 00. The tests depend on the resulting
// length, which must cut into 4 parts of 1248 bytes and 30 parts of 140, so changing the count or
// the texts upsets their indexes and size checks.
std::string BigRules(int count = 200) {
    test::ReplyBuilder reply('E');
    reply.Byte(static_cast<std::uint8_t>(count)).Byte(static_cast<std::uint8_t>(count >> 8));
    for (int i = 0; i < count; ++i) {
        reply.Text("sv_rule_" + std::to_string(i)).Text("value " + std::to_string(i));
    }
    return reply.Take();
}

// The count is a single byte here, so more than 255 players would wrap. Each entry is an index
// byte, the name and two four-byte numbers, the first of them the loop index so that entries
// differ.
std::string BigPlayers(int count = 64) {
    test::ReplyBuilder reply('D');
    reply.Byte(static_cast<std::uint8_t>(count));
    for (int i = 0; i < count; ++i) {
        reply.Byte(0).Text("Player " + std::to_string(i) + " of a big server").Int32(i).Int32(0);
    }
    return reply.Take();
}

// One reply as the assembler gave it; `whole` is false when only its beginning arrived. The
// defaulted comparison lets whole result lists be compared at once.
struct Received {
    std::string bytes;
    bool whole;
    bool operator==(const Received&) const = default;
};

// Feeds parts from `kServer` (the details server) 10 ms apart, then lets every
// pending reply expire; what came out, in order.
std::vector<Received> Feed(const std::vector<std::string>& parts,
                           const std::vector<Endpoint>& senders = {}) {
    SplitAssembler assembler;
    auto now = Clock::now();
    std::vector<Received> out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // A part without an entry in `senders` comes from kServer, so most cases leave the list
        // empty.
        const Endpoint& sender = i < senders.size() ? senders[i] : kServer;
        if (const auto reply = assembler.Add(parts[i], sender, kServer, now)) {
            EXPECT_EQ(reply->sender, kServer);
            out.push_back({reply->bytes, reply->whole});
        }
        now += 10ms;
    }
    // `now` is already past the last part, so adding the longest life puts every pending reply
    // beyond its limit, whenever it began. Nothing may stay pending after that, in any case.
    for (const auto& reply : assembler.Expire(kServer, now + SplitAssembler::kLongestLife)) {
        out.push_back({reply.bytes, reply.whole});
    }
    EXPECT_EQ(assembler.Pending(), 0u);
    return out;
}

// Indexes may repeat or be left out, which is how duplicates and gaps are made. at() throws on an
// index past the end, so a reply that cuts into fewer parts than expected fails visibly.
std::vector<std::string> Pick(const std::vector<std::string>& parts,
                              const std::vector<std::size_t>& order) {
    std::vector<std::string> picked;
    for (const std::size_t i : order) {
        picked.push_back(parts.at(i));
    }
    return picked;
}

std::vector<std::string> Reversed(std::vector<std::string> parts) {
    std::reverse(parts.begin(), parts.end());
    return parts;
}

TEST(SplitAssembler, PutsWholeRepliesTogetherOrRefusesThem) {
    const std::string rules = BigRules();
    const std::string players = BigPlayers();
    // The first number is the header size, the second the reply bytes per part: 9 + 1391 and 10 +
    // 1390 both make datagrams of 1400 bytes, 12 + 1248 makes 1260.
    const SplitForm goldSrc = Form(9, 1391);
    const SplitForm source = Form(12, 1248);
    const SplitForm early = Form(10, 1390);
    // Compressed data hardly shrinks when it is random-like; small parts make
    // several of them.
    const SplitForm packed = Form(12, 200, 0x1234, true);
    const SplitForm packedEarly = Form(10, 200, 0x1234, true);
    const auto cut = [](const std::string& reply, SplitForm form) { return CutReply(reply, form); };
    // The cases below index parts by number, so the counts are fixed first: the shuffles name
    // parts 0 to 3, and the compressed case that sends parts 0 and 1 needs a third to be missing.
    ASSERT_EQ(cut(rules, source).size(), 4u);
    ASSERT_GE(cut(rules, packed).size(), 3u);
    ASSERT_EQ(cut(players, goldSrc).size(), 2u);

    const std::vector<Received> none;
    const std::vector<Received> wholeRules{{rules, true}};
    const std::vector<Received> wholePlayers{{players, true}};
    auto withWrongId = cut(rules, source);
    // Bytes 4 to 7 hold the reply's id, so this part now belongs to another reply. That one has no
    // first part and gives nothing, while the real reply is left with a gap after its first 1248
    // bytes.
    withWrongId[1][5] ^= 1;
    auto firstManyTimes = cut(rules, source);
    // 39 copies before the original make 40 first parts, 43 datagrams in all. That is more than
    // the total of 33 refused below, so repeats must not count as further parts.
    firstManyTimes.insert(firstManyTimes.begin(), 39, firstManyTimes.front());
    auto withTamperedData = cut(rules, packed);
    // Byte 100 lies well behind the header, in the compressed data, so the part still looks like a
    // proper part of its reply and only unpacking or its checks can refuse it.
    withTamperedData[1][100] ^= 0x55;
    // Source numbering: byte 8 the total, byte 9 the part's number.
    auto withOtherTotal = cut(rules, source);
    withOtherTotal[2][8] = 5;
    auto numberedPastTotal = cut(rules, source);
    // Parts count from 0, so a reply of four has numbers 0 to 3 and 4 is the first one out of
    // range.
    numberedPastTotal[1][9] = 4;
    const auto playerParts = cut(players, Form(12, 600));
    ASSERT_EQ(playerParts.size(), 4u);

    // `senders` matches `parts` by position. `expected` lists the replies in the order they come
    // out, and is empty where the reply must be refused entirely.
    struct Case {
        const char* name;
        std::vector<std::string> parts;
        std::vector<Endpoint> senders;
        std::vector<Received> expected;
    };
    // An uncompressed reply with a gap still gives its start, but a compressed one gives nothing
    // unless complete, since its checks cover the whole. In the case with a matching CRC, the size
    // is one too large and the CRC is that of the rules plus a NUL, so a zero-filled buffer would
    // pass the CRC: the unpacked length has to be checked by itself. The last case changes only
    // the type byte to 'I', so even a whole reply is refused if it holds neither players nor
    // rules.
    const Case cases[] = {
        {"goldsrc rules in order", cut(rules, goldSrc), {}, wholeRules},
        {"goldsrc players reversed", Reversed(cut(players, goldSrc)), {}, wholePlayers},
        {"source rules shuffled", Pick(cut(rules, source), {1, 3, 0, 2}), {}, wholeRules},
        {"source players last first", Pick(cut(players, source), {1, 0}), {}, wholePlayers},
        {"early source rules reversed", Reversed(cut(rules, early)), {}, wholeRules},
        {"compressed rules reversed", Reversed(cut(rules, packed)), {}, wholeRules},
        {"compressed players", cut(players, packed), {}, wholePlayers},
        {"compressed early form", Reversed(cut(rules, packedEarly)), {}, wholeRules},
        {"a single part", cut(rules, Form(12, 4000)), {}, wholeRules},
        {"every part twice", Pick(cut(rules, source), {0, 0, 3, 2, 1, 2, 1, 3}), {}, wholeRules},
        {"the first part only",
         Pick(cut(rules, source), {0}),
         {},
         {{rules.substr(0, 1248), false}}},
        {"a gap", Pick(cut(rules, source), {2, 0}), {}, {{rules.substr(0, 1248), false}}},
        {"later parts only", Pick(cut(rules, source), {1, 2, 3}), {}, none},
        {"a part from another sender",
         cut(rules, source),
         {kServer, kOther, kServer, kServer},
         {{rules.substr(0, 1248), false}}},
        {"a part of another reply", withWrongId, {}, {{rules.substr(0, 1248), false}}},
        {"too many parts", cut(rules, Form(12, 100)), {}, none},
        {"a total beyond the bound", cut(rules, Form().Total(33)), {}, none},
        {"compressed with a bad crc", cut(rules, packed.Crc(7)), {}, none},
        {"compressed with a bad size",
         cut(rules, packed.Size(static_cast<std::uint32_t>(rules.size() + 1))),
         {},
         none},
        {"compressed with an absurd size", cut(rules, packed.Size(1U << 30)), {}, none},
        {"compressed, its size past its data and a CRC to match",
         cut(rules, packed.Size(static_cast<std::uint32_t>(rules.size() + 1))
                        .Crc(test::BitwiseCrc32(rules + '\0'))),
         {},
         none},
        {"compressed and tampered with", withTamperedData, {}, none},
        {"compressed, whole, but larger than any sane reply",
         cut(std::string(4, '\xFF') + "E" + std::string(SplitAssembler::kLargestReply, 'a'),
             packed),
         {},
         none},
        {"the first part forty times, then the rest", firstManyTimes, {}, wholeRules},
        {"compressed with a part missing", Pick(cut(rules, packed), {0, 1}), {}, none},
        // A part that disagrees with the first is not one of its parts: what
        // came before it is given, marked as not whole.
        {"a part whose total disagrees", withOtherTotal, {}, {{rules.substr(0, 2 * 1248), false}}},
        {"a part numbered past the total", numberedPastTotal, {}, {{rules.substr(0, 1248), false}}},
        {"players without their last part",
         Pick(playerParts, {2, 0, 1}),
         {},
         {{players.substr(0, 3 * 600), false}}},
        {"no players or rules inside",
         cut(std::string(4, '\xFF') + "I" + rules.substr(5), source),
         {},
         none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Feed(c.parts, c.senders), c.expected) << c.name;
    }
}

// Three replies with ids 1, 2 and 3, one of them compressed, must be kept apart by id alone, as
// sender and target are the same for all.
TEST(SplitAssembler, RepliesOfOneServerMayInterleave) {
    const std::vector<std::vector<std::string>> replies{
        Reversed(CutReply(BigRules(), Form(12, 1248, 1))),
        Reversed(CutReply(BigPlayers(), Form(12, 200, 2, true))),
        CutReply(BigRules(150), Form(12, 700, 3)),
    };
    std::vector<std::string> mixed;
    // Takes one part of each reply in turn, skipping replies that have run out. The limit of 64
    // only has to exceed the longest list of parts.
    for (std::size_t i = 0; i < 64; ++i) {
        for (const auto& parts : replies) {
            if (i < parts.size()) {
                mixed.push_back(parts[i]);
            }
        }
    }
    auto got = Feed(mixed);
    std::vector<Received> expected{{BigRules(), true}, {BigPlayers(), true}, {BigRules(150), true}};
    const auto byBytes = [](const Received& a, const Received& b) { return a.bytes < b.bytes; };
    // Replies come out in the order they complete, which depends on how many parts each has, so
    // both lists are sorted before comparing.
    std::sort(got.begin(), got.end(), byBytes);
    std::sort(expected.begin(), expected.end(), byBytes);
    EXPECT_EQ(got, expected);
}

TEST(SplitAssembler, PartsOfAServerThatIsNoLongerTheTargetAreDropped) {
    const auto parts = CutReply(BigRules(), Form());
    SplitAssembler assembler;
    const auto t = Clock::now();
    EXPECT_FALSE(assembler.Add(parts[0], kServer, kServer, t));
    EXPECT_FALSE(assembler.Add(parts[1], kServer, kServer, t));
    // The details request moved on to another server: the rest of the reply
    // must not become that server's rules.
    EXPECT_FALSE(assembler.Add(parts[2], kServer, kOther, t));
    EXPECT_EQ(assembler.Pending(), 0u);
    EXPECT_TRUE(assembler.Expire(kOther, t + 1h).empty());

    // Moving on is seen at expiry too.
    EXPECT_FALSE(assembler.Add(parts[0], kServer, kServer, t));
    // The time is still `t`, so no wait has run out: the pending part goes only because the target
    // differs.
    EXPECT_TRUE(assembler.Expire(kOther, t).empty());
    EXPECT_EQ(assembler.Pending(), 0u);
    // With no target at all, a part is dropped rather than kept for later.
    EXPECT_FALSE(assembler.Add(parts[0], kServer, std::nullopt, t));
    EXPECT_EQ(assembler.Pending(), 0u);
}

TEST(SplitAssembler, AReplyWaitsForItsNextPartThenGivesWhatCameBeforeTheGap) {
    const std::string rules = BigRules();
    const auto parts = CutReply(rules, Form());
    SplitAssembler assembler;
    const auto t = Clock::now();
    EXPECT_FALSE(assembler.TimeLeft(t));
    EXPECT_FALSE(assembler.Add(parts[0], kServer, kServer, t));
    EXPECT_FALSE(assembler.Add(parts[2], kServer, kServer, t + 300ms));
    // The wait starts anew with each part: the second arrived at 300 ms, so the full wait is left
    // then. Not expired at 799 ms but expired at 800 puts it at 500 ms.
    EXPECT_EQ(assembler.TimeLeft(t + 300ms), SplitAssembler::kPartWait);
    EXPECT_TRUE(assembler.Expire(kServer, t + 799ms).empty());
    const auto replies = assembler.Expire(kServer, t + 800ms);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_FALSE(replies[0].whole);
    // Parts 0 and 2 were held, but part 2 lies behind the gap, so only the 1248 bytes of part 0
    // are given.
    EXPECT_EQ(replies[0].bytes, rules.substr(0, 1248));
    // The rules of the first part, the pair it cuts left out.
    const auto all = DecodeRules(RulesText(rules));
    const auto shown = DecodeRules(RulesText(replies[0].bytes));
    ASSERT_FALSE(shown.empty());
    ASSERT_LT(shown.size(), all.size());
    // The rules shown must be the first ones of the full list, unchanged, so a half-received name
    // or value would fail here.
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), all.begin()));
    EXPECT_FALSE(assembler.TimeLeft(t + 800ms));
}

TEST(SplitAssembler, NewPartsCannotKeepAReplyPendingForEver) {
    // Thirty parts, each within the wait for the next, the last never.
    const auto parts = CutReply(BigRules(), Form(12, 140));
    ASSERT_EQ(parts.size(), 30u);
    SplitAssembler assembler;
    const auto t = Clock::now();
    std::size_t given = 0;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        // Steps of 400 ms stay below the wait for the next part, so only the limit on a reply's
        // whole life can end it. The last part fed arrives at 28 * 400 ms = 11.2 s.
        const auto now = t + i * 400ms;
        EXPECT_FALSE(assembler.Add(parts[i], kServer, kServer, now));
        for (const auto& reply : assembler.Expire(kServer, now)) {
            EXPECT_GE(now, t + SplitAssembler::kLongestLife);
            EXPECT_FALSE(reply.whole);
            ++given;
        }
        const auto left = assembler.TimeLeft(now);
        // Once the reply has been given, later parts start a new pending entry with its own, later
        // limit, so the bound counted from `t` holds only before that.
        if (given == 0 && left) {
            EXPECT_LE(now + *left, t + SplitAssembler::kLongestLife) << "part " << i;
        }
    }
    // The parts that arrive after the reply was given have no first part among them, so they add
    // no second result.
    EXPECT_EQ(given, 1u);

    // A flood of first parts, each of its own reply: a bounded number is kept.
    SplitAssembler flooded;
    for (std::uint32_t id = 0; id < 100; ++id) {
        flooded.Add(CutReply(BigRules(), Form(12, 1248, id))[0], kServer, kServer, t);
        EXPECT_LE(flooded.Pending(), SplitAssembler::kMostReplies);
    }
    // Each kept entry holds a first part and so gives a reply, which makes the number given equal
    // the number kept: the bound is reached, not just respected.
    EXPECT_EQ(flooded.Expire(kServer, t + SplitAssembler::kLongestLife).size(),
              SplitAssembler::kMostReplies);
    EXPECT_EQ(flooded.Pending(), 0u);
}

TEST(SplitAssembler, ABrokenReplyDoesNotReplaceAWholeOne) {
    // A Source server answers each of its challenges: one reply whole, another
    // that lost a part. The window must keep the whole one, whichever came first.
    const auto whole = CutReply(BigRules(), Form(12, 1248, 1));
    const auto broken = CutReply(BigRules(), Form(12, 1248, 2));
    for (const bool brokenFirst : {true, false}) {
        SplitAssembler assembler;
        const auto t = Clock::now();
        const auto brokenAt = brokenFirst ? t : t + 100ms;
        EXPECT_FALSE(assembler.Add(broken[0], kServer, kServer, brokenAt));
        std::size_t given = 0;
        for (const auto& part : whole) {
            // Adds 1 for a part that completes a reply and 0 otherwise, so the sum shows that the
            // whole reply was given once and no earlier part gave anything.
            given += assembler.Add(part, kServer, kServer, t + 1ms).has_value();
        }
        EXPECT_EQ(given, 1u);
        // An hour is past every limit, so the broken reply would have to appear here if it were
        // still held. The same part on its own does give a reply below.
        EXPECT_TRUE(assembler.Expire(kServer, t + 1h).empty()) << brokenFirst;
    }
    // With no whole one, the broken one is shown for what it has.
    SplitAssembler assembler;
    const auto t = Clock::now();
    assembler.Add(broken[0], kServer, kServer, t);
    EXPECT_EQ(assembler.Expire(kServer, t + 1h).size(), 1u);
}

TEST(SplitAssembler, ShortDatagramsAreReadWithinTheirBounds) {
    SplitAssembler assembler;
    const auto t = Clock::now();
    // The full text is a 12-byte header, for part 0 of 2 with a size of 0x04E0 = 1248, and four
    // bytes of data. Lengths 0 to 11 cut the header, 12 to 16 cut the data, and none may complete
    // a reply.
    for (std::size_t size = 0; size <= 16; ++size) {
        // A copy of exactly its size, so a sanitizer sees any read beyond it.
        const std::string part =
            std::string("\xFE\xFF\xFF\xFF\x34\x12\x00\x00\x02\x00\xE0\x04", 12) +
            std::string(4, '\xFF');
        EXPECT_FALSE(assembler.Add(std::string(part.substr(0, size)), kServer, kServer, t));
    }
    EXPECT_FALSE(SplitAssembler::Join({"\xFE\xFF\xFF\xFF"}));
}

TEST(SplitAssembler, JoinTakesThePartsOfOneReplyInAnyOrder) {
    const std::string rules = BigRules();
    const auto parts = CutReply(rules, Form(10, 500));
    ASSERT_GE(parts.size(), 3u);
    // The views point into `parts`, which must outlive them. Being reversed, the list has the
    // first part at its back, which is what pop_back then removes.
    std::vector<std::string_view> views(parts.rbegin(), parts.rend());
    EXPECT_EQ(SplitAssembler::Join(views), rules);
    views.pop_back();
    EXPECT_FALSE(SplitAssembler::Join(views));  // a part missing
    const auto otherReply = CutReply(rules, Form(10, 500, 9));
    // The number of parts is right again and so is this part's number; only its id differs.
    // `otherReply` is a named variable so that the view into it stays valid.
    views.push_back(otherReply.front());
    EXPECT_FALSE(SplitAssembler::Join(views));  // a part of another reply
    views.back() = parts.front();
    // Join wants each part exactly once and refuses a repeat, whereas Add ignores one.
    views.push_back(parts.front());
    EXPECT_FALSE(SplitAssembler::Join(views));  // a part too many
    EXPECT_FALSE(SplitAssembler::Join({}));
}

// The start time is looked for in three steps: a query to that very endpoint, then a broadcast to
// the same port, then the latest query of all.
TEST(QueryClock, PingFallsBackToTheBroadcastAndAChallengeIsAnsweredOncePerQuery) {
    QueryClock clock;
    const auto t = QueryClock::Clock::now();
    clock.InfoQuerySent(kServer, t);
    clock.InfoQuerySent(Endpoint{INADDR_BROADCAST, 27016}, t + 5ms);
    EXPECT_EQ(clock.SinceQuery(kServer, t + 12ms), 12ms);
    // This endpoint was never asked itself, but the broadcast went to its port 27016 at 5 ms: 12 -
    // 5 = 7 ms.
    EXPECT_EQ(clock.SinceQuery(Endpoint{kOther.address, 27016}, t + 12ms), 7ms);
    EXPECT_EQ(clock.SinceQuery(kOther, t + 12ms), 7ms);  // the latest query of all
    EXPECT_TRUE(clock.TakeChallengeAnswer(kServer));
    EXPECT_FALSE(clock.TakeChallengeAnswer(kServer));
    // A broadcast lends its time but no challenge answer: an endpoint that was not queried itself
    // gets none.
    EXPECT_FALSE(clock.TakeChallengeAnswer(kOther));
    clock.InfoQuerySent(kServer, t + 20ms);
    // A new query to the same endpoint grants one more answer.
    EXPECT_TRUE(clock.TakeChallengeAnswer(kServer));
}

// Each pass records thousands of targets (the record grows many times over);
// a pass forgets the targets of the passes before the previous one, and every
// target kept still has its own time and its own challenge answer.
TEST(QueryClock, KeepsEveryTargetOfTheLatestTwoPassesAndForgetsOlderOnes) {
    constexpr std::uint32_t kPerPass = 3000;
    const auto target = [](std::uint32_t pass, std::uint32_t n) {
        return Endpoint{htonl(0x7F000000u | pass << 16 | n),
                        static_cast<std::uint16_t>(27015 + n % 3)};
    };
    QueryClock clock;
    const auto t = QueryClock::Clock::now();
    for (std::uint32_t pass = 1; pass <= 4; ++pass) {
        clock.BeginPass();
        for (std::uint32_t n = 0; n < kPerPass; ++n) {
            clock.InfoQuerySent(target(pass, n), t + std::chrono::milliseconds(n));
        }
        // The first target of the previous pass asked again counts once, and
        // belongs to this pass now.
        clock.InfoQuerySent(target(pass - 1, 0), t);
        // Pass 1 has its own 3000 and the target of pass 0, 3001. From pass 2 on, two passes of
        // 3000 are kept, plus the one older target that the previous pass asked again: 6001.
        EXPECT_EQ(clock.Targets(), (pass == 1 ? 1 : 2) * kPerPass + 1) << pass;
        for (std::uint32_t older = 1; older <= pass; ++older) {
            // Starts at 1 because number 0 is asked again one pass later and so lives longer than
            // the rest of its pass.
            for (std::uint32_t n = 1; n < kPerPass; n += 7) {
                // During pass 4, targets of passes 3 and 4 are known and those of 1 and 2 are
                // gone.
                ASSERT_EQ(clock.Queried(target(older, n)), older + 1 >= pass)
                    << "pass " << pass << ", target " << older << "." << n;
            }
        }
        for (std::uint32_t n = 1; n < kPerPass; n += 97) {
            // Each number was sent at its own millisecond, so a mixed-up entry shows: n = 98 must
            // read 5000 - 98 = 4902 ms.
            EXPECT_EQ(clock.SinceQuery(target(pass, n), t + 5s), 5s - std::chrono::milliseconds(n));
            EXPECT_TRUE(clock.TakeChallengeAnswer(target(pass, n)));
            EXPECT_FALSE(clock.TakeChallengeAnswer(target(pass, n)));
        }
        // A target not yet asked must be unknown, however full the record is.
        EXPECT_FALSE(clock.Queried(target(pass + 1, 0)));
    }
}

}  // namespace
}  // namespace vistral
