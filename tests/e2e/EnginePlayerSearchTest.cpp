// The player search against fakehlds and a hostile host over loopback: what it
// finds on servers of both engines (a challenge, a split reply, Cyrillic
// names), that each server is asked once, and that a silent host, a stream of
// players replies and a challenge ping-pong all end within their bounds. The
// tests in this file own the addresses 127.58.0.0/16.

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

#include "EngineHarness.h"
#include "Hostile.h"
#include "query/PlayerSearch.h"

namespace vistral::e2e {
namespace {

using namespace std::chrono_literals;

// Runs PlayerSearch over loopback sockets and compares what it reports, how much it sends and how
// long it takes with fixed expectations. Each test starts its servers first and declares the sink
// before the search that refers to it, so the sink outlives the search. RunSearch then starts the
// search, polls the sink until an end is recorded, and stops it; results are checked after that.
// The sink's mutex lets the test poll while the search is still reporting.
class CollectingSink : public PlayerSearchSink {
  public:
    void ServerAnswered(const Endpoint& server, std::vector<Player> matching) override {
        const std::lock_guard lock(mutex_);
        // Counted even when no player matches: for the needle "nobody" found_ stays empty while
        // answers_ still gets three servers. A server reported twice would show as 2.
        ++answers_[server.Text()];
        for (Player& player : matching) {
            found_.emplace_back(server.Text(), std::move(player));
        }
    }
    void SearchFinished(std::size_t answered, std::size_t asked) override {
        const std::lock_guard lock(mutex_);
        // Appended, not overwritten, so a second end of the same search would make the comparison
        // with a single pair fail.
        finished_.emplace_back(answered, asked);
    }
    std::vector<std::pair<std::string, Player>> Found() const {
        const std::lock_guard lock(mutex_);
        auto found = found_;
        // Servers answer in no fixed order, so expected lists are written in this one: address
        // text, then name by bytes. "BOBBY" comes before "Bob the Builder" because 'O' is 0x4F and
        // 'o' is 0x6F.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return std::tie(a.first, a.second.name) < std::tie(b.first, b.second.name);
        });
        return found;
    }
    std::map<std::string, int> Answers() const {
        const std::lock_guard lock(mutex_);
        return answers_;
    }
    std::vector<std::pair<std::size_t, std::size_t>> Finished() const {
        const std::lock_guard lock(mutex_);
        return finished_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, Player>> found_;
    std::map<std::string, int> answers_;
    std::vector<std::pair<std::size_t, std::size_t>> finished_;
};

// tools/hostile on a thread of the test.
class Responder {
  public:
    Responder(hostile::Mode mode, std::string_view address) {
        options_.mode = mode;
        const Endpoint at = At(address);
        options_.address = at.address;
        options_.port = at.port;
        // Both limits lie far above what the tests wait for, which is at most a little over 1000
        // replies within 10 s.
        options_.maxSent = 500'000;
        options_.duration = 60s;
        fd_ = hostile::Bind(options_);
        // The socket is bound before the thread starts, so ready() is settled once the constructor
        // returns, and a datagram that comes before Run reads waits in the socket.
        if (fd_ >= 0) {
            thread_ = std::jthread([this](const std::stop_token& stop) {
                hostile::Run(fd_, options_, counts_, stop);
            });
        }
    }
    ~Responder() {
        // Joined before the close below, since Run still uses fd_. Left to the member's own
        // destructor, the join would come only after the descriptor was closed.
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    bool ready() const { return fd_ >= 0; }
    std::uint64_t sent() const { return counts_.sent; }
    std::uint64_t received() const { return counts_.received; }

  private:
    hostile::Options options_;
    hostile::Counts counts_;
    int fd_ = -1;
    std::jthread thread_;
};

constexpr std::string_view kServers = R"(server 127.58.0.1 goldsrc
name Old School
player 12 Привет
player 3 Bob the Builder
player 5 BOBBY

server 127.58.0.2 source
name Modern
challenge 00ab0012
player 7 bob
player 1 Алиса

server 127.58.0.3 silent

server 127.58.0.4 source
name Big
split source
fill_players 64
player 2 Bobcat
)";

std::vector<Endpoint> Servers(std::initializer_list<std::string_view> addresses) {
    std::vector<Endpoint> servers;
    for (const std::string_view address : addresses) {
        servers.push_back(At(address));
    }
    return servers;
}

// Runs a search to its end (or `bound`); how long it took.
SteadyClock::duration RunSearch(PlayerSearch& search, const CollectingSink& sink,
                                std::chrono::milliseconds bound = 10s) {
    const auto start = SteadyClock::now();
    EXPECT_TRUE(search.Start());
    // The result is not checked here: if the bound passes first, Finished() is still empty and the
    // caller's comparison with its one expected pair fails.
    WaitUntil([&] { return !sink.Finished().empty(); }, bound);
    // Taken before Stop, so the time that stopping needs is not counted as search time.
    const auto took = SteadyClock::now() - start;
    search.Stop();
    return took;
}

TEST(EnginePlayerSearch, FindsPlayersOfBothEnginesCaseIgnoredAndAsksEachServerOnce) {
    FakeHlds fake(kServers);
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    const auto servers =
        Servers({"127.58.0.1:27015", "127.58.0.2:27015", "127.58.0.3:27015", "127.58.0.4:27015"});
    struct Case {
        std::string needle;
        std::vector<std::pair<std::string, Player>> found;
    };
    // The needles differ in case from the names and may be just a part of them: "АЛИС" finds
    // "Алиса". Expected Cyrillic names go through ConvertCyrillicName because the search reports
    // them in that form.
    const Case cases[]{
        {"bOb",
         {{"127.58.0.1:27015", {"BOBBY", 5}},
          {"127.58.0.1:27015", {"Bob the Builder", 3}},
          {"127.58.0.2:27015", {"bob", 7}},
          {"127.58.0.4:27015", {"Bobcat", 2}}}},
        {"привет", {{"127.58.0.1:27015", {ConvertCyrillicName("Привет"), 12}}}},
        {"АЛИС", {{"127.58.0.2:27015", {ConvertCyrillicName("Алиса"), 1}}}},
        {"nobody", {}},
    };
    for (const Case& c : cases) {
        // A new sink and search for each needle, so answers start from zero; the fake is shared,
        // so its counters add up over all the cases.
        CollectingSink sink;
        // Room for 16 covers all four servers at once, so the silent one's 800 ms sets the length
        // of a search.
        PlayerSearch search(servers, c.needle, sink, {.inFlight = 16, .perServer = 800ms});
        RunSearch(search, sink);
        EXPECT_EQ(sink.Found(), c.found) << c.needle;
        // The silent server has no answer; the others one each.
        EXPECT_EQ(sink.Finished(), (std::vector<std::pair<std::size_t, std::size_t>>{{3, 4}}));
        EXPECT_EQ(sink.Answers(),
                  (std::map<std::string, int>{
                      {"127.58.0.1:27015", 1}, {"127.58.0.2:27015", 1}, {"127.58.0.4:27015", 1}}));
    }
    fake.Stop();
    // Every server had each players request once per search, the Source ones
    // one request with their challenge for each probe that drew one.
    const std::string stats = fake.WaitForStats(0);
    const std::size_t searches = std::size(cases);
    for (const char* address : {"127.58.0.1:27015", "127.58.0.2:27015", "127.58.0.3:27015"}) {
        EXPECT_EQ(StatsCount(stats, address, "players_probe"), searches) << address;
        EXPECT_EQ(StatsCount(stats, address, "players"), searches) << address;
    }
    // With four needles this is 8: in each search both the probe and the plain request draw the
    // challenge, and each is followed by one request carrying it.
    EXPECT_EQ(StatsCount(stats, "127.58.0.2:27015", "players_with_challenge"), 2 * searches);
}

TEST(EnginePlayerSearch, ASilentServerCostsItsTimeAndNoMore) {
    FakeHlds fake("server 127.58.1.1 silent\nserver 127.58.1.2 silent\n");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    CollectingSink sink;
    // One at a time: the two waits follow each other.
    PlayerSearch search(Servers({"127.58.1.1:27015", "127.58.1.2:27015"}), "", sink,
                        {.inFlight = 1, .perServer = 300ms});
    const auto took = RunSearch(search, sink);
    EXPECT_EQ(sink.Finished(), (std::vector<std::pair<std::size_t, std::size_t>>{{0, 2}}));
    // Two waits of 300 ms in a row. Were both servers asked together, the search would end after
    // about 300 ms and fail here.
    EXPECT_GE(took, 600ms);
    EXPECT_LT(took, 5s);  // a search that never ends is the fault
    EXPECT_EQ(search.MostWaiting(), 1u);
}

TEST(EnginePlayerSearch, AStreamOfPlayersRepliesGivesOneAnswer) {
    Responder stream(hostile::Mode::Players, "127.58.2.1:27015");
    ASSERT_TRUE(stream.ready());
    FakeHlds fake("server 127.58.2.2 goldsrc\nplayer 1 Streamer\n");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    CollectingSink sink;
    // "stream" matches a name on both hosts, so the test also shows that the ordinary server is
    // still heard beside the flood.
    PlayerSearch search(Servers({"127.58.2.1:27015", "127.58.2.2:27015"}), "stream", sink,
                        {.inFlight = 16, .perServer = 1000ms});
    RunSearch(search, sink);
    // Makes sure there was a flood at all; with only a few replies sent, a single answer would
    // prove little.
    EXPECT_TRUE(WaitUntil([&] { return stream.sent() > 1000; }, 10s)) << stream.sent();
    const auto found = sink.Found();
    // Must hold before the indexing below. Over a thousand replies from the first host still add
    // just one entry.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], (std::pair<std::string, Player>{"127.58.2.1:27015", {"Stream 1", 1}}));
    EXPECT_EQ(found[1], (std::pair<std::string, Player>{"127.58.2.2:27015", {"Streamer", 1}}));
    EXPECT_EQ(sink.Finished(), (std::vector<std::pair<std::size_t, std::size_t>>{{2, 2}}));
}

TEST(EnginePlayerSearch, AChallengePingPongEndsAfterABoundedNumberOfAnswers) {
    Responder pingPong(hostile::Mode::Challenge, "127.58.3.1:27015");
    ASSERT_TRUE(pingPong.ready());
    CollectingSink sink;
    PlayerSearch search(Servers({"127.58.3.1:27015"}), "", sink,
                        {.inFlight = 16, .perServer = 500ms});
    RunSearch(search, sink);
    // A challenge does not count as an answer, so the one server asked ends as 0 of 1.
    EXPECT_EQ(sink.Finished(), (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}}));
    // The total is fixed however many challenges come back. Without the cap each answer would draw
    // the next challenge, and the exchange would go on until the 500 ms were over.
    EXPECT_EQ(search.Udp().SentCount(), 3u + PlayerSearch::kChallengesPerServer);
    // The responder reads on its own thread and may lag behind the search, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return pingPong.received() == search.Udp().SentCount(); }, 2s));
}

}  // namespace
}  // namespace vistral::e2e
