// Sweep passes of the whole engine against fakehlds: which targets get the two
// information queries, the rows the listener and the row pinger store, and the
// answer to a modern server's challenge. The tests in this file own the
// addresses 127.31.0.0/16 and 127.41.0.0/16; no two tests share an address, so
// tests running side by side never share a socket.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <set>
#include <thread>

#include "EngineHarness.h"
#include "query/Packets.h"

namespace vistral::e2e {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// "ц" is D1 86: the second byte is the row separator, so the name also checks
// the row's escaping on the way through the engine. NET stands for the first
// two numbers of the addresses.
constexpr std::string_view kSweepServers = R"(
# Swept: third numbers 2, 4 and 6, fourth numbers 1 to 4.
server NET.2.1 goldsrc
name Dust ц Arena
map de_dust2
description Counter-Strike
player 5 Alice
player 7 Bob
max 20
os w
type d
password 1
secure 1
bots 1

server NET.4.3 source
name Office
map cs_office
players 9
max 24
bots 4
os l
type l
secure 1

server NET.6.4 source
name Edge

server NET.2.2 silent
server NET.6.1 silent

# Not swept: odd third numbers, a fourth number past the range, another port.
server NET.3.1 goldsrc
server NET.5.2 source
server NET.2.5 goldsrc
server NET.2.1:27016 goldsrc
)";

std::string WithNet(std::string_view text, std::string_view net) {
    std::string out(text);
    for (std::size_t at = out.find("NET"); at != std::string::npos; at = out.find("NET", at)) {
        out.replace(at, 3, net);
    }
    return out;
}

SweepRange Sweep(std::string_view net) {
    const std::size_t dot = net.find('.');
    return {std::string(net.substr(0, dot)), std::string(net.substr(dot + 1)), "2", "6", "1", "4"};
}
constexpr std::size_t kSweepTargets = 3 * 4;

// Every field; the ping's place is left empty, for its value is measured. The
// GoldSrc server answers the info string query too, whose reply has no bots
// count: its row keeps the count of the other reply, whichever comes last.
struct ExpectedRow {
    std::array<std::string_view, kRowFieldCount> fields;
};

const ExpectedRow kExpectedRows[] = {
    {{"NET.2.1:27015", "Dust ц Arena", "de_dust2", "cstrike", "Counter-Strike", "47", "2", "20",
      "d", "w", "1", "1", "1.1.2.5+", "1", "", "1"}},
    {{"NET.4.3:27015", "Office", "cs_office", "cstrike", "Counter-Strike: Source", "17", "9", "24",
      "l", "l", "0", "1", "1.0.0.18+", "2", "", "4"}},
    {{"NET.6.4:27015", "Edge", "de_dust2", "cstrike", "Counter-Strike: Source", "17", "0", "32",
      "d", "l", "0", "0", "1.0.0.18+", "2", "", "0"}},
};

std::optional<long long> WholePing(std::string_view text) {
    long long value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

TEST(EngineSweep, EveryAnsweringServerHasOneRowWithItsFields) {
    constexpr std::string_view kNet = "127.31";
    FakeHlds fake(WithNet(kSweepServers, kNet));
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    TestEngine engine;
    engine.Start();

    const ScanPassResult pass = engine.Pass({ScanMode::Sweep, Sweep(kNet), {}});
    EXPECT_TRUE(pass.completed);
    EXPECT_EQ(pass.sent, 2 * kSweepTargets);

    // GoldSrc answers both queries, Source only the engine info query.
    ASSERT_TRUE(engine.Settle(2 + 1 + 1, std::size(kExpectedRows)))
        << engine.found().Size() << " rows";
    const auto rows = engine.Rows();
    EXPECT_EQ(engine.found().Size(), std::size(kExpectedRows));  // one row per server
    ASSERT_EQ(rows.size(), std::size(kExpectedRows));
    for (const ExpectedRow& expected : kExpectedRows) {
        const std::string address = WithNet(expected.fields[0], kNet);
        const auto row = rows.find(address);
        ASSERT_NE(row, rows.end()) << address;
        const ServerFields& got = row->second;
        EXPECT_EQ(got[Field::Address], address);
        for (std::size_t f = 1; f < kRowFieldCount; ++f) {
            if (static_cast<Field>(f + 1) == Field::Ping) {
                continue;
            }
            EXPECT_EQ(got.texts[f], expected.fields[f])
                << address << " field " << f + 1 << ": " << Describe(got);
        }
        // On loopback the echo comes back, so the ping is measured, not waited out.
        const auto ping = WholePing(got[Field::Ping]);
        ASSERT_TRUE(ping) << got[Field::Ping];
        EXPECT_GE(*ping, 0);
        EXPECT_LT(*ping, RowPinger::kEchoWait.count());
    }
    // Nothing but the pass went out: no server challenged.
    EXPECT_EQ(engine.engine().Udp().SentCount(), 2 * kSweepTargets);
}

TEST(EngineSweep, OnlyTargetsOfTheRangeAreQueried) {
    constexpr std::string_view kNet = "127.41";
    FakeHlds fake(WithNet(kSweepServers, kNet));
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    TestEngine engine;
    engine.Start();
    ASSERT_TRUE(engine.Pass({ScanMode::Sweep, Sweep(kNet), {}}).completed);

    struct Case {
        std::string_view address;
        std::uint64_t queries;  // each of the two queries this often
    };
    const Case cases[] = {
        {"NET.2.1:27015", 1}, {"NET.4.3:27015", 1}, {"NET.6.4:27015", 1},
        {"NET.2.2:27015", 1}, {"NET.6.1:27015", 1},  // silent, but queried
        {"NET.3.1:27015", 0}, {"NET.5.2:27015", 0},  // odd third number
        {"NET.2.5:27015", 0},                        // fourth number past the range
        {"NET.2.1:27016", 0},                        // not the sweep's port
    };
    for (const Case& c : cases) {
        const std::string address = WithNet(c.address, kNet);
        const auto counts = SettledCounts(fake, address);
        ASSERT_TRUE(counts) << address;
        EXPECT_EQ(counts->at("infostring"), c.queries) << address;
        EXPECT_EQ(counts->at("engine_info"), c.queries) << address;
        EXPECT_EQ(counts->at("received"), 2 * c.queries) << address;
    }
    ASSERT_TRUE(engine.Settle(4, std::size(kExpectedRows)));
    const auto rows = engine.Rows();
    EXPECT_EQ(rows.size(), std::size(kExpectedRows));
    for (const std::string_view silent : {"NET.2.2:27015", "NET.6.1:27015"}) {
        EXPECT_EQ(rows.count(WithNet(silent, kNet)), 0u) << silent;
    }
}

// The challenge a server updated since late 2020 gives instead of its
// information: answered with the engine info query carrying its 4 bytes, once
// per pass.
TEST(EngineSweep, AModernServerShowsUpInOnePassAndIsAnsweredOncePerPass) {
    FakeHlds fake(R"(
server 127.31.20.1 source
name Modern
info_challenge 1
challenge 12340078

server 127.31.20.2 goldsrc
name Classic
)");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    TestEngine engine;
    engine.Start();
    const SweepRange range{"127", "31", "20", "20", "1", "2"};
    const Endpoint modern = At("127.31.20.1:27015");

    for (std::uint64_t pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        engine.found().Clear();
        ASSERT_TRUE(engine.Pass({ScanMode::Sweep, range, {}}).completed);
        ASSERT_TRUE(engine.Settle(3 * pass, 2)) << engine.found().Size() << " rows";
        const auto rows = engine.Rows();
        ASSERT_EQ(rows.count("127.31.20.1:27015"), 1u);
        EXPECT_EQ(rows.at("127.31.20.1:27015")[Field::Name], "Modern");
        EXPECT_EQ(rows.at("127.31.20.1:27015")[Field::Engine], "2");
        EXPECT_EQ(engine.Seen(ReplyKind::Challenge, modern), pass);

        const auto counts = SettledCounts(fake, "127.31.20.1:27015", pass - 1);
        ASSERT_TRUE(counts);
        EXPECT_EQ(counts->at("engine_info"), pass);
        EXPECT_EQ(counts->at("engine_info_with_challenge"), pass);
        EXPECT_EQ(counts->at("infostring"), pass);
        EXPECT_EQ(counts->at("sent"), 2 * pass);  // the challenge, then the information
    }
    // Two passes of four queries, and one challenge answer in each.
    EXPECT_EQ(engine.engine().Udp().SentCount(), 2 * (4 + 1));
}

// A server that answers everything, its challenge answers too, with a challenge.
class EndlessChallenger {
  public:
    static constexpr std::string_view kChallenge{"\x12\x34\x00\x78", 4};
    static constexpr std::size_t kMostReplies = 50;

    explicit EndlessChallenger(const Endpoint& at) : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = at.address;
        address.sin_port = htons(at.port);
        bound_ = bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        thread_ = std::jthread([this](const std::stop_token& stop) { Run(stop); });
    }
    ~EndlessChallenger() {
        StopAndDrain();
        close(fd_);
    }
    bool bound() const { return bound_; }
    std::size_t ReceivedCount() {
        const std::lock_guard lock(mutex_);
        return received_.size();
    }
    // Everything that reached the socket: what was read, and what still waits.
    std::vector<std::string> StopAndDrain() {
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
        std::string bytes(3000, '\0');
        ssize_t count = 0;
        while ((count = recv(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT)) >= 0) {
            received_.push_back(bytes.substr(0, static_cast<std::size_t>(count)));
        }
        return received_;
    }

  private:
    void Run(const std::stop_token& stop) {
        std::size_t replies = 0;
        while (!stop.stop_requested()) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) {
                continue;
            }
            std::string bytes(3000, '\0');
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t count = recvfrom(fd_, bytes.data(), bytes.size(), 0,
                                           reinterpret_cast<sockaddr*>(&from), &size);
            if (count < 0) {
                continue;
            }
            bytes.resize(static_cast<std::size_t>(count));
            {
                const std::lock_guard lock(mutex_);
                received_.push_back(bytes);
            }
            if (replies++ < kMostReplies) {
                const std::string challenge = "\xFF\xFF\xFF\xFF"s + "A" + std::string(kChallenge);
                sendto(fd_, challenge.data(), challenge.size(), 0,
                       reinterpret_cast<const sockaddr*>(&from), size);
            }
        }
    }

    int fd_;
    bool bound_ = false;
    std::mutex mutex_;
    std::vector<std::string> received_;
    std::jthread thread_;
};

TEST(EngineSweep, AServerThatKeepsChallengingGetsOneAnswerPerPass) {
    const Endpoint at = At("127.31.21.1:27015");
    EndlessChallenger challenger(at);
    ASSERT_TRUE(challenger.bound());
    TestEngine engine;
    engine.Start();
    ASSERT_TRUE(engine.Pass({ScanMode::Sweep, {"127", "31", "21", "21", "1", "1"}, {}}).completed);

    // Both queries and the one answer draw a challenge each.
    ASSERT_TRUE(WaitUntil([&] { return engine.Seen(ReplyKind::Challenge, at) >= 3; }));
    ASSERT_TRUE(engine.Settle(0, 0));  // every challenge handled, so every answer sent
    ASSERT_TRUE(WaitUntil([&] { return challenger.ReceivedCount() >= 3; }));
    const std::vector<std::string> received = challenger.StopAndDrain();
    const std::multiset<std::string> kinds(received.begin(), received.end());
    const std::multiset<std::string> expected{
        std::string(kInfoStringQuery), std::string(kEngineInfoQuery),
        std::string(kEngineInfoQuery) + std::string(EndlessChallenger::kChallenge)};
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(engine.Seen(ReplyKind::Challenge, at), 3u);
    EXPECT_EQ(engine.found().Size(), 0u);
}

}  // namespace
}  // namespace vistral::e2e
