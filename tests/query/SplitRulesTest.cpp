/*
 * Exercises rebuilding a rules reply from split parts, and the query timing kept by QueryClock.
 * The split tests build parts by hand, hand them to First and Later, and pass the joined text to
 * DecodeRules. Every time point derives from a captured Clock::now(), so waits are simulated by
 * adding durations and no test sleeps.
 */
#include "query/SplitRules.h"

#include <gtest/gtest.h>

#include "query/Details.h"
#include "query/QueryClock.h"

namespace vistral {
namespace {

using namespace std::chrono_literals;
using Clock = SplitRules::Clock;

const Endpoint kServer{0x0200007F, 27015};  // 127.0.0.2
// Same port as kServer, so only the address tells the two senders apart.
const Endpoint kOther{0x0300007F, 27015};

// A GoldSrc split part: FE FF FF FF, id, number << 4 | total, payload.
std::string Part(int number, int total, std::string_view payload, char id = 7) {
    std::string part = "\xFE\xFF\xFF\xFF";
    // The list form appends the zero bytes too; a plain C string would stop at the first one.
    part += {id, 0, 0, 0};
    part += static_cast<char>(number << 4 | total);
    return part + std::string(payload);
}

// The explicit lengths keep the embedded zeros: 7 header bytes plus 13 of pairs make 20. Tests cut
// at offsets 12 and 18, just after the names "b" and "c", before their terminating zeros.
const std::string kRules = std::string(
                               "\xFF\xFF\xFF\xFF"
                               "E\x03\x00",
                               7) +
                           std::string(
                               "a\0"
                               "1\0"
                               "b\0"
                               "22\0"
                               "c\0"
                               "3\0",
                               13);

TEST(SplitRules, JoinsPartsInTheirNumberedOrderFromTheFirstSenderOnly) {
    SplitRules split;
    const auto t = Clock::now();
    const std::string first = Part(0, 3, kRules.substr(0, 12));
    EXPECT_FALSE(split.First(first, kServer, t));
    EXPECT_FALSE(split.Later(Part(2, 3, kRules.substr(18)), kServer, t));
    EXPECT_FALSE(split.Later(Part(1, 3, kRules.substr(12, 6)), kOther, t));      // another sender
    EXPECT_FALSE(split.Later(Part(1, 3, kRules.substr(12, 6), 9), kServer, t));  // another reply
    const auto text = split.Later(Part(1, 3, kRules.substr(12, 6)), kServer, t);
    ASSERT_TRUE(text);
    // The first part keeps its 9-byte split header and later parts lose theirs: 21 + 6 + 2 = 29.
    EXPECT_EQ(text->size(), first.size() + 6 + (kRules.size() - 18));
    EXPECT_EQ(DecodeRules(*text), (std::vector<Rule>{{"a", "1"}, {"b", "22"}, {"c", "3"}}));
}

TEST(SplitRules, AfterTheWaitGivesThePartsBeforeTheFirstGap) {
    SplitRules split;
    const auto t = Clock::now();
    EXPECT_FALSE(split.First(Part(0, 3, kRules.substr(0, 12)), kServer, t));
    EXPECT_FALSE(split.Later(Part(2, 3, kRules.substr(18)), kServer, t));
    // The wait ends at exactly 500ms: one millisecond earlier nothing is given.
    EXPECT_FALSE(split.Expire(t + 499ms));
    ASSERT_TRUE(split.TimeLeft(t + 100ms));
    const auto text = split.Expire(t + 500ms);
    ASSERT_TRUE(text);
    // Part 1 is absent, so part 2 is dropped. Part 0 ends in a bare "b" with no value, which
    // yields no rule.
    EXPECT_EQ(DecodeRules(*text), (std::vector<Rule>{{"a", "1"}}));
    EXPECT_FALSE(split.TimeLeft(t));
    EXPECT_FALSE(split.Expire(t + 2s));
}

TEST(SplitRules, AFirstPartThatIsTheOnlyPartIsCompleteAtOnce) {
    SplitRules split;
    const auto text = split.First(Part(0, 1, kRules), kServer, Clock::now());
    ASSERT_TRUE(text);
    EXPECT_EQ(DecodeRules(*text).size(), 3u);
}

TEST(QueryClock, PingFallsBackToTheBroadcastAndAChallengeIsAnsweredOncePerQuery) {
    QueryClock clock;
    const auto t = QueryClock::Clock::now();
    clock.InfoQuerySent(kServer, t);
    clock.InfoQuerySent(Endpoint{INADDR_BROADCAST, 27016}, t + 5ms);
    EXPECT_EQ(clock.SinceQuery(kServer, t + 12ms), 12ms);
    EXPECT_EQ(clock.SinceQuery(Endpoint{kOther.address, 27016}, t + 12ms), 7ms);
    EXPECT_EQ(clock.SinceQuery(kOther, t + 12ms), 7ms);  // the latest query of all
    EXPECT_TRUE(clock.TakeChallengeAnswer(kServer));
    EXPECT_FALSE(clock.TakeChallengeAnswer(kServer));
    // kOther was never queried directly; the broadcast fallback serves timing, not challenges.
    EXPECT_FALSE(clock.TakeChallengeAnswer(kOther));
    clock.InfoQuerySent(kServer, t + 20ms);
    EXPECT_TRUE(clock.TakeChallengeAnswer(kServer));
}

}  // namespace
}  // namespace vistral

namespace vistral {
namespace {

TEST(SplitRules, ALaterPartWithNoFirstPartIsIgnoredWhateverItsLength) {
    SplitRules split;
    // The first input is 6 bytes, shorter than the 9-byte part header; the second is well formed.
    for (const std::string& part : {std::string("\xFE\xFF\xFF\xFF\x34\x12", 6), Part(1, 2, "x")}) {
        // A copy of exactly its size, so a sanitizer sees any read beyond it.
        EXPECT_FALSE(split.Later(std::string(part), kServer, Clock::now()));
    }
}

}  // namespace
}  // namespace vistral
