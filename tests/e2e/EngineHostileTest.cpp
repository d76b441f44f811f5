// A hostile host on the LAN, played by tools/hostile on its own thread: talk,
// rows and memory stay bounded, stopping works whatever arrives, and no host
// rewrites another's row. The tests in this file own the addresses
// 127.47.0.0/16 and 127.45.0.0/16.

#include <arpa/inet.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "EngineHarness.h"
#include "Hostile.h"

namespace vistral::e2e {
namespace {

using namespace std::chrono_literals;

// The responder on a thread of the test, stopped when the test ends.
class Responder {
  public:
    Responder(hostile::Mode mode, std::string_view address, std::uint64_t maxSent = 200'000,
              std::string spoofed = {}) {
        options_.mode = mode;
        const Endpoint at = At(address);
        options_.address = at.address;
        options_.port = at.port;
        options_.maxSent = maxSent;
        options_.duration = 60s;
        options_.seed = 7;
        if (!spoofed.empty()) {
            options_.spoofed = std::move(spoofed);
        }
        fd_ = hostile::Bind(options_);
        if (fd_ >= 0) {
            thread_ = std::jthread([this](const std::stop_token& stop) {
                hostile::Run(fd_, options_, counts_, stop);
            });
        }
    }
    ~Responder() {
        Stop();
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    void Stop() {
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
    }
    bool ready() const { return fd_ >= 0; }
    std::uint64_t received() const { return counts_.received; }
    std::uint64_t sent() const { return counts_.sent; }

  private:
    hostile::Options options_;
    hostile::Counts counts_;
    int fd_ = -1;
    std::jthread thread_;
};

ScanPassInputs Monitor(std::vector<std::string> entries) {
    return ScanPassInputs{ScanMode::Monitor, {}, std::move(entries)};
}

// True once `done` has held at three polls in a row: the exchange is at rest.
bool AtRest(const std::function<bool()>& done) {
    int held = 0;
    return WaitUntil(
        [&] {
            held = done() ? held + 1 : 0;
            std::this_thread::sleep_for(20ms);
            return held >= 3;
        },
        20s);
}

TEST(EngineHostile, AServerAnsweringEveryRequestWithAChallengeGetsABoundedAnswer) {
    Responder server(hostile::Mode::Challenge, "127.47.0.1:27015");
    ASSERT_TRUE(server.ready());
    TestEngine engine(QueryEngine::Echo::Never);
    engine.Start();
    engine.Pass(Monitor({"127.47.0.1:27015"}));
    engine.engine().RequestDetails(At("127.47.0.1:27015"));

    UdpClient& udp = engine.engine().Udp();
    const bool rested = AtRest([&] {
        return server.received() == udp.SentCount() &&
               server.sent() == engine.Seen(ReplyKind::Challenge);
    });
    // Two information queries and one answer to their challenge; five details
    // requests and two requests for each challenge its three probes may draw.
    constexpr std::size_t kBound = 2 + 1 + 5 + 2 * DetailsTarget::kChallengesPerRequest;
    EXPECT_TRUE(rested) << udp.SentCount() << " sent so far";
    EXPECT_LE(udp.SentCount(), kBound);
    EXPECT_LE(server.received(), kBound);
}

TEST(EngineHostile, AStreamOfRowsFromOneHostKeepsOneRowAndStopsOnRequest) {
    Responder flood(hostile::Mode::Flood, "127.47.1.1:27015", 1'000'000);
    ASSERT_TRUE(flood.ready());
    TestEngine engine;  // with echo where the namespace allows it
    engine.Start();
    engine.Pass(Monitor({"127.47.1.1:27015"}));

    std::size_t mostWaiting = 0;
    std::size_t mostRows = 0;
    WaitUntil(
        [&] {
            mostWaiting = std::max(mostWaiting, engine.engine().Rows().WaitingRows());
            mostRows = std::max(mostRows, engine.found().Size());
            return engine.SeenInfoReplies() >= 50'000;
        },
        60s);
    ASSERT_GE(engine.SeenInfoReplies(), 50'000u) << "the flood did not reach the listener";
    engine.engine().Stop();  // returns while the flood goes on
    const std::size_t seenAtStop = engine.SeenInfoReplies();
    EXPECT_LT(flood.sent(), 1'000'000u) << "the flood ended before the stop";
    flood.Stop();

    // Every reply names a new address, but all of them came from one sender.
    EXPECT_LE(mostRows, 1u);
    EXPECT_LE(mostWaiting, 1u);
    const auto rows = engine.Rows();
    ASSERT_LE(rows.size(), 1u);
    for (const auto& [address, fields] : rows) {
        EXPECT_EQ(address, "127.47.1.1:27015");
    }
    EXPECT_EQ(engine.SeenInfoReplies(), seenAtStop) << "the listener read on after its stop";
}

TEST(EngineHostile, UnaskedRepliesAddNoRows) {
    // The flood starts at the first query it gets, which here is not ours.
    Responder flood(hostile::Mode::Flood, "127.47.2.1:27015", 20'000);
    ASSERT_TRUE(flood.ready());
    TestEngine engine(QueryEngine::Echo::Never);
    engine.Start();
    UdpClient other;
    other.Send(At("127.47.2.1:27015"), kInfoStringQuery);
    ASSERT_TRUE(WaitUntil([&] { return flood.sent() >= 20'000; }, 30s));
    // The flood went to the other socket; now a pass of ours to another target.
    engine.Pass(Monitor({"127.47.2.9:27015"}));
    EXPECT_EQ(engine.found().Size(), 0u);
}

TEST(EngineHostile, ASpoofedInfoStringReplyLeavesTheGoodServersRowAsItIs) {
    FakeHlds good(R"(
server 127.47.3.1 goldsrc
name Good
map crossfire
)");
    ASSERT_TRUE(good.ready()) << good.Errors();
    Responder spoofer(hostile::Mode::Spoof, "127.47.3.2:27015", 1000, "127.47.3.1:27015");
    ASSERT_TRUE(spoofer.ready());
    TestEngine engine(QueryEngine::Echo::Never);
    engine.Start();
    constexpr int kPasses = 10;
    for (int pass = 1; pass <= kPasses; ++pass) {
        SCOPED_TRACE(pass);
        engine.found().Clear();
        engine.Pass(Monitor({"127.47.3.1:27015", "127.47.3.2:27015"}));
        ASSERT_TRUE(engine.Settle(3u * static_cast<std::size_t>(pass), 2));
        const auto rows = engine.Rows();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows.at("127.47.3.1:27015")[Field::Name], "Good");
        EXPECT_EQ(rows.at("127.47.3.2:27015")[Field::Name], "Spoofed");
    }
}

TEST(EngineHostile, ADatagramLongerThanTheBufferIsDropped) {
    Responder server(hostile::Mode::Long, "127.47.4.1:27015", 100);
    ASSERT_TRUE(server.ready());
    FakeHlds good("server 127.47.4.2 source\nname Short\n");
    ASSERT_TRUE(good.ready()) << good.Errors();
    TestEngine engine(QueryEngine::Echo::Never);
    engine.Start();
    engine.Pass(Monitor({"127.47.4.1:27015", "127.47.4.2:27015"}));
    ASSERT_TRUE(engine.Settle(1, 1));  // the Source server answers the engine query alone
    ASSERT_TRUE(WaitUntil([&] { return engine.engine().Udp().TruncatedCount() >= 2; }));
    EXPECT_EQ(server.sent(), 2u);
    const auto rows = engine.Rows();
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows.contains("127.47.4.2:27015"));
}

TEST(EngineHostile, RandomBytesAfterAnIHeaderMakeNoRows) {
    Responder server(hostile::Mode::Random, "127.47.5.1:27015", 400);
    ASSERT_TRUE(server.ready());
    TestEngine engine(QueryEngine::Echo::Never);
    engine.Start();
    for (std::uint64_t pass = 1; pass <= 200; ++pass) {
        engine.Pass(Monitor({"127.47.5.1:27015"}));
        // One pass at a time, so the responder's receive queue never overflows.
        ASSERT_TRUE(WaitUntil([&] { return server.received() >= 2 * pass; })) << pass;
    }
    // A random byte 13 or a datagram too short for an 'I' reply makes some of
    // them other kinds; all 400 are taken one way or another.
    const auto taken = [&] {
        std::size_t all = 0;
        for (const ReplyKind kind :
             {ReplyKind::Unknown, ReplyKind::Rules, ReplyKind::SplitRulesFirst,
              ReplyKind::SplitPart, ReplyKind::Challenge, ReplyKind::Players, ReplyKind::SourceInfo,
              ReplyKind::InfoString, ReplyKind::GoldSrcInfo}) {
            all += engine.Seen(kind);
        }
        return all;
    };
    ASSERT_TRUE(WaitUntil([&] { return server.sent() == 400 && taken() >= 400; }, 20s))
        << server.sent() << " sent, " << taken() << " taken";
    engine.engine().Stop();
    EXPECT_EQ(engine.found().Size(), 0u) << Describe(engine.Rows().begin()->second);
}

ProcessResult Query(std::vector<std::string> args, std::vector<std::string> environment = {}) {
    args.insert(args.begin(), VISTRAL_QUERY_PATH);
    return RunProcess(args, environment, 60s);
}

std::filesystem::path WatchList(const std::string& name, const std::string& entries) {
    const auto path =
        std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()) + ".scn");
    std::ofstream(path, std::ios::binary) << entries;
    return path;
}

TEST(EngineHostile, TheCommandLineTypeIsThatOfTheReplyTheRowCameFrom) {
    // An 'i' reply that decodes, then an 'I' reply that does not.
    Responder mixed(hostile::Mode::Mixed, "127.45.1.1:27015", 100);
    ASSERT_TRUE(mixed.ready());
    FakeHlds good("server 127.45.1.2 source\nname Source\n");
    ASSERT_TRUE(good.ready()) << good.Errors();
    const auto list = WatchList("mixed", "127.45.1.1:27015\r\n127.45.1.2:27015\r\n");
    const ProcessResult run = Query({"scan", "--monitor", list.string(), "--wait", "500"});
    std::filesystem::remove(list);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(R"("type":"i","address":"127.45.1.1:27015")"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(R"("type":"I","address":"127.45.1.2:27015")"), std::string::npos)
        << run.out;
}

TEST(EngineHostile, TheCommandLineEndsUnderAFloodWithOneRow) {
    Responder flood(hostile::Mode::Flood, "127.45.2.1:27015", 2'000'000);
    ASSERT_TRUE(flood.ready());
    const auto list = WatchList("flood", "127.45.2.1:27015\r\n");
    const ProcessResult run = Query({"scan", "--monitor", list.string(), "--wait", "1000"});
    std::filesystem::remove(list);
    flood.Stop();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out.substr(0, 2000);
    EXPECT_NE(run.out.find("127.45.2.1:27015"), std::string::npos);
}

TEST(EngineHostile, TheCommandLineExitsWith1WhenItsSocketCannotBeOpened) {
    const ProcessResult run =
        Query({"scan", "--broadcast"},
              {"LD_PRELOAD=" NO_UDP_SOCKET_PATH, "ASAN_OPTIONS=verify_asan_link_order=0"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("cannot open a UDP socket"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace vistral::e2e
