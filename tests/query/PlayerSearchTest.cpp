// The player search step by step: whose replies it hears, how often it answers
// a challenge, how many servers it asks at once, which names match, and how
// many players and name bytes it hands on. The tests in this file own the
// addresses 127.57.0.0/16.

#include "query/PlayerSearch.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>

#include "ReplyBuilder.h"
#include "query/Packets.h"
#include "query/TextCodec.h"

namespace vistral {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using test::ReplyBuilder;
using Clock = PlayerSearch::Clock;

Endpoint At(std::uint32_t host, std::uint16_t port = 27015) {
    return Endpoint{htonl(host), port};
}
// Nothing listens on these unless a test binds them.
const Endpoint kOne = At(0x7F390001);    // 127.57.0.1
const Endpoint kTwo = At(0x7F390002);    // 127.57.0.2
const Endpoint kOther = At(0x7F390003);  // 127.57.0.3, never asked
// The only address a test listens on: the other tests' searches send to kOne
// and kTwo, and ctest may run them beside it.
const Endpoint kListened = At(0x7F390004);  // 127.57.0.4

std::string PlayersReply(const std::vector<std::pair<std::string, std::int32_t>>& players) {
    ReplyBuilder reply('D');
    reply.Byte(static_cast<std::uint8_t>(players.size()));
    for (std::size_t i = 0; i < players.size(); ++i) {
        reply.Byte(static_cast<std::uint8_t>(i)).Text(players[i].first).Int32(players[i].second);
        reply.Int32(0);  // duration
    }
    return reply.Take();
}

class RecordingSink : public PlayerSearchSink {
  public:
    void ServerAnswered(const Endpoint& server, std::vector<Player> matching) override {
        answers.emplace_back(server, std::move(matching));
    }
    void ResultsCut() override { cuts.push_back(answers.size()); }
    void SearchFinished(std::size_t answered, std::size_t asked) override {
        finished.emplace_back(answered, asked);
        finishedCount = finished.size();
    }
    std::atomic<std::size_t> finishedCount{0};
    std::vector<std::pair<Endpoint, std::vector<Player>>> answers;
    std::vector<std::size_t> cuts;  // the answers handed on when each cut was told
    std::vector<std::pair<std::size_t, std::size_t>> finished;
};

// A UDP socket standing in for a server, to count what the search sends it.
class FakeServer {
  public:
    explicit FakeServer(const Endpoint& at) {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = ToSockaddr(at);
        bound_ = bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~FakeServer() { close(fd_); }
    bool bound() const { return bound_; }
    // What came within `wait` of the last datagram.
    std::vector<std::string> Take(std::chrono::milliseconds wait = 200ms) {
        std::vector<std::string> got;
        pollfd p{fd_, POLLIN, 0};
        while (poll(&p, 1, static_cast<int>(wait.count())) > 0) {
            char buffer[2048];
            const ssize_t size = recv(fd_, buffer, sizeof buffer, 0);
            if (size < 0) {
                break;
            }
            got.emplace_back(buffer, static_cast<std::size_t>(size));
        }
        return got;
    }

  private:
    int fd_ = -1;
    bool bound_ = false;
};

TEST(PlayerSearchMatch, CaseIsIgnoredInLatinAndCyrillic) {
    struct Case {
        std::string name;  // as the server sent it
        std::string needle;
        bool matches;
    };
    // "Привет" and "ёЖик" as Windows-1251 bytes, as old servers send them.
    const std::string privet1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
    const std::string yozhik1251 = "\xB8\xC6\xE8\xEA";
    const Case cases[]{
        {"Alice", "ali", true},
        {"alice", "ALICE", true},
        {"Bob", "ali", false},
        {"[CLAN] Émile", "émile", true},
        {"Привет", "ПРИВ", true},
        {"ПРИВЕТ", "привет", true},
        {privet1251, "ивЕ", true},
        {privet1251, "пока", false},
        {"Ёжик", "ёж", true},
        {yozhik1251, "ЁЖИК", true},
        {"Їжак", "ї", true},
        {"Ґанок", "ґ", true},
        {"anything", "", true},
        {"", "a", false},
        // A Cyrillic letter is not its Latin look-alike.
        {"Сasha", "casha", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameMatches(c.name, c.needle), c.matches) << c.name << " / " << c.needle;
    }
}

TEST(PlayerSearch, HearsOnlyTheServersItAsksAndEachOnce) {
    RecordingSink sink;
    PlayerSearch search({kOne, kTwo}, "ali", sink);
    const auto t = Clock::now();
    search.Launch(t);
    ASSERT_EQ(search.Waiting(), 2u);
    const std::string reply =
        PlayersReply({{"Alice", 5}, {"Bob", 3}, {"MALIK", -1}, {"Привет", 7}});

    search.Handle({reply, kOther}, t);  // never asked
    EXPECT_TRUE(sink.answers.empty());

    search.Handle({reply, kOne}, t + 10ms);
    ASSERT_EQ(sink.answers.size(), 1u);
    EXPECT_EQ(sink.answers[0].first, kOne);
    EXPECT_EQ(sink.answers[0].second, (std::vector<Player>{{"Alice", 5}, {"MALIK", -1}}));

    search.Handle({reply, kOne}, t + 20ms);  // answered already
    EXPECT_EQ(sink.answers.size(), 1u);
    EXPECT_EQ(search.Answered(), 1u);

    // After its time a server is not heard.
    search.Handle({reply, kTwo}, t + PlayerSearchLimits{}.perServer);
    EXPECT_EQ(sink.answers.size(), 1u);
    EXPECT_TRUE(sink.finished.empty());
    search.Expire(t + PlayerSearchLimits{}.perServer);
    EXPECT_EQ(sink.finished, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 2}}));
}

TEST(PlayerSearch, ServerWithNoMatchingPlayerStillCountsAsAnswered) {
    RecordingSink sink;
    PlayerSearch search({kOne}, "zzz", sink);
    const auto t = Clock::now();
    search.Launch(t);
    search.Handle({PlayersReply({{"Alice", 1}}), kOne}, t);
    ASSERT_EQ(sink.answers.size(), 1u);
    EXPECT_TRUE(sink.answers[0].second.empty());
    search.Expire(t);
    EXPECT_EQ(sink.finished, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 1}}));
}

TEST(PlayerSearch, ChallengesAreAnsweredABoundedNumberOfTimes) {
    FakeServer server(kListened);
    ASSERT_TRUE(server.bound());
    RecordingSink sink;
    PlayerSearch search({kListened}, "", sink);
    const auto t = Clock::now();
    search.Launch(t);
    const std::vector<std::string> requests = server.Take();
    EXPECT_EQ(requests, (std::vector<std::string>{std::string(kPlayersProbe),
                                                  std::string(kPlayersChallengeProbe),
                                                  std::string(kPlayersQuery)}));

    const std::string challenge = ReplyBuilder('A').Raw("\x12\x00\x34\x56"s).Bytes();
    for (int i = 0; i < 10; ++i) {
        search.Handle({challenge, kListened}, t);
        search.Handle({challenge, kOther}, t);  // not asked: never answered
    }
    const std::vector<std::string> answers = server.Take();
    ASSERT_EQ(answers.size(), static_cast<std::size_t>(PlayerSearch::kChallengesPerServer));
    for (const std::string& answer : answers) {
        EXPECT_EQ(answer, "\xFF\xFF\xFF\xFFU\x12\x00\x34\x56"s);
    }
    EXPECT_EQ(search.Udp().SentCount(), 3u + PlayerSearch::kChallengesPerServer);
}

// Challenges read together are answered together: each server asked gets its
// own challenge back, once, and a server not asked gets nothing.
TEST(PlayerSearch, ChallengesReadTogetherAreEachAnsweredToTheirServer) {
    // Both this test's alone: tests side by side must never share a socket.
    const Endpoint first = At(0x7F390006);   // 127.57.0.6
    const Endpoint second = At(0x7F390005);  // 127.57.0.5
    FakeServer one(first);
    FakeServer two(second);
    ASSERT_TRUE(one.bound() && two.bound());
    RecordingSink sink;
    PlayerSearch search({first, second}, "", sink);
    const auto t = Clock::now();
    search.Launch(t);
    const std::vector<std::string> requests{std::string(kPlayersProbe),
                                            std::string(kPlayersChallengeProbe),
                                            std::string(kPlayersQuery)};
    EXPECT_EQ(one.Take(), requests);
    EXPECT_EQ(two.Take(), requests);

    const auto challenge = [](char c) {
        return ReplyBuilder('A').Raw(std::string{c, '\x01', '\x02', '\x03'}).Take();
    };
    const std::vector<ReceivedDatagram> read{
        {challenge('\x11'), first}, {challenge('\x22'), kOther}, {challenge('\x33'), second}};
    search.HandleBatch(read, t);
    EXPECT_EQ(one.Take(), (std::vector<std::string>{"\xFF\xFF\xFF\xFFU\x11\x01\x02\x03"s}));
    EXPECT_EQ(two.Take(), (std::vector<std::string>{"\xFF\xFF\xFF\xFFU\x33\x01\x02\x03"s}));
    EXPECT_EQ(search.Udp().SentCount(), 2u * 3 + 2);
}

TEST(PlayerSearch, AsksEachServerOnceWithABoundedNumberWaiting) {
    std::vector<Endpoint> servers;
    for (std::uint32_t n = 1; n <= 40; ++n) {
        servers.push_back(At(0x7F390100 + n));  // 127.57.1.n
    }
    servers.push_back(servers[3]);  // named twice, asked once
    RecordingSink sink;
    PlayerSearch search(servers, "", sink, {.inFlight = 7, .perServer = 500ms});
    EXPECT_EQ(search.Servers(), 40u);
    auto t = Clock::now();
    int rounds = 0;
    while (!search.Done() && rounds++ < 100) {
        search.Launch(t);
        EXPECT_LE(search.Waiting(), 7u);
        // Every other server answers; the rest have their time run out.
        for (std::size_t i = 0; i < search.Asked(); i += 2) {
            search.Handle({PlayersReply({{"p", 1}}), servers[i]}, t);
        }
        t += 500ms;
        search.Expire(t);
    }
    EXPECT_EQ(search.Asked(), 40u);
    EXPECT_EQ(search.MostWaiting(), 7u);
    EXPECT_EQ(search.Udp().SentCount(), 40u * 3);
    EXPECT_EQ(sink.answers.size(), 20u);
    EXPECT_EQ(sink.finished, (std::vector<std::pair<std::size_t, std::size_t>>{{20, 40}}));
}

TEST(PlayerSearch, HandsOnAtMostItsBoundOfPlayersAndStillCountsEveryServer) {
    struct Case {
        std::size_t most;
        std::vector<std::size_t> matching;  // players whose names match, by server in answer order
        std::vector<std::size_t> kept;      // of them, handed on
        std::vector<std::size_t> cuts;      // RecordingSink::cuts
    };
    const Case cases[]{
        {3, {2, 3, 2}, {2, 1, 0}, {2}},
        // The bound reached and no player more: nothing was left out.
        {5, {2, 3}, {2, 3}, {}},
        {5, {2, 3, 1, 4}, {2, 3, 0, 0}, {3}},
        {4, {0, 4, 0}, {0, 4, 0}, {}},
        {0, {0, 1, 1}, {0, 0, 0}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.matching) + " bound " + std::to_string(c.most));
        std::vector<Endpoint> servers;
        std::vector<std::string> replies;
        for (std::size_t n = 0; n < c.matching.size(); ++n) {
            servers.push_back(At(0x7F390201 + static_cast<std::uint32_t>(n)));  // 127.57.2.n+1
            // Players that do not match count for nothing.
            std::vector<std::pair<std::string, std::int32_t>> players{{"Bob", 1}, {"Bobby", 2}};
            for (std::size_t k = 0; k < c.matching[n]; ++k) {
                players.emplace_back("Ali " + std::to_string(k), 0);
            }
            replies.push_back(PlayersReply(players));
        }
        RecordingSink sink;
        PlayerSearch search(servers, "ali", sink, {.mostPlayers = c.most});
        const auto t = Clock::now();
        search.Launch(t);
        for (std::size_t n = 0; n < servers.size(); ++n) {
            search.Handle({replies[n], servers[n]}, t);
        }
        search.Expire(t);
        ASSERT_EQ(sink.answers.size(), servers.size());
        std::vector<std::size_t> kept;
        for (std::size_t n = 0; n < servers.size(); ++n) {
            const std::vector<Player>& handed = sink.answers[n].second;
            kept.push_back(handed.size());
            // The first of the server's matching players, in the list's order.
            for (std::size_t k = 0; k < handed.size(); ++k) {
                EXPECT_EQ(handed[k].name, "Ali " + std::to_string(k));
            }
        }
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(sink.cuts, c.cuts);
        const std::size_t matching =
            std::accumulate(c.matching.begin(), c.matching.end(), std::size_t{0});
        EXPECT_EQ(search.Found(), std::min(c.most, matching));
        EXPECT_EQ(
            sink.finished,
            (std::vector<std::pair<std::size_t, std::size_t>>{{servers.size(), servers.size()}}));
    }
}

TEST(PlayerSearch, CutsALongNameBetweenCharactersSoThatItReadsAsTheWholeName) {
    constexpr std::size_t kMost = kLongestPlayerName;
    const auto pad = [](std::size_t size) { return std::string(size, 'a'); };
    struct Case {
        const char* what;
        std::string name;   // as the server sends it
        std::size_t shown;  // characters of the whole name before the ellipsis; npos: whole
    };
    const Case cases[]{
        {"fits", pad(kMost), std::string::npos},
        {"ASCII", pad(kMost + 1), kMost - 3},
        {"a two-byte character across the cut", pad(kMost - 4) + "ééé", kMost - 4},
        {"a four-byte character across the cut", pad(kMost - 5) + "😀" + pad(10), kMost - 5},
        // Sent in UTF-8, kept in Windows-1251 by the Cyrillic conversion.
        {"Cyrillic",
         [] {
             std::string name;
             while (name.size() <= 2 * kMost) {
                 name += "Привет";
             }
             return name;
         }(),
         kMost - 1},
        // Read as 1251 for its last byte; its first bytes and the 1251
        // ellipsis alone would read as UTF-8 ("é", "Å").
        {"Windows-1251 whose head is UTF-8", pad(kMost - 4) + "\xC3\xA9\xC3\xA9\xFF\xFF",
         kMost - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSink sink;
        PlayerSearch search({kOne}, "", sink);
        const auto t = Clock::now();
        search.Launch(t);
        search.Handle({PlayersReply({{c.name, 4}}), kOne}, t);
        ASSERT_EQ(sink.answers.size(), 1u);
        ASSERT_EQ(sink.answers[0].second.size(), 1u);
        const Player& got = sink.answers[0].second[0];
        const std::string whole = ConvertCyrillicName(c.name);
        EXPECT_EQ(got.frags, 4);
        if (c.shown == std::string::npos) {
            EXPECT_EQ(got.name, whole);
            EXPECT_FALSE(got.nameCut);
            continue;
        }
        EXPECT_TRUE(got.nameCut);
        EXPECT_LE(got.name.size(), kMost);
        EXPECT_EQ(DecodeText(got.name), DecodeText(whole).substr(0, c.shown) + U'\u2026');
    }
}

TEST(PlayerSearch, ALongNameMatchesByWhatWasCutOff) {
    RecordingSink sink;
    PlayerSearch search({kOne}, "tail", sink);
    const auto t = Clock::now();
    search.Launch(t);
    search.Handle({PlayersReply({{std::string(kLongestPlayerName, 'a') + "tail", 1}}), kOne}, t);
    ASSERT_EQ(sink.answers.size(), 1u);
    ASSERT_EQ(sink.answers[0].second.size(), 1u);
    EXPECT_TRUE(sink.answers[0].second[0].nameCut);
}

TEST(PlayerSearch, StopEndsAWaitAtOnce) {
    RecordingSink sink;
    PlayerSearch search({kOne, kTwo}, "", sink, {.inFlight = 1, .perServer = 60s});
    ASSERT_TRUE(search.Start());
    std::this_thread::sleep_for(50ms);
    const auto before = Clock::now();
    search.Stop();
    // The fault this guards against is a wait of the whole minute.
    EXPECT_LT(Clock::now() - before, 1s);
    EXPECT_TRUE(sink.finished.empty());
}

TEST(PlayerSearch, AnEmptyListFinishesAtOnce) {
    RecordingSink sink;
    PlayerSearch search({}, "x", sink);
    ASSERT_TRUE(search.Start());
    for (int i = 0; i < 200 && sink.finishedCount == 0; ++i) {
        std::this_thread::sleep_for(5ms);
    }
    search.Stop();
    EXPECT_EQ(sink.finished, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}}));
}

}  // namespace
}  // namespace vistral
