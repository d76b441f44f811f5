// The row pinger driven by scripted echo replies and a clock of the test's own:
// which rows wait, for how long, and what their ping reads.

#include "query/RowPinger.h"

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

namespace vistral {
namespace {

using namespace std::chrono_literals;
using Clock = RowPinger::Clock;

// Echo replies come when the test says; every request sent is kept.
class ScriptedPinger : public Pinger {
  public:
    struct Script {
        std::vector<in_addr_t> sent;
        std::deque<in_addr_t> replies;
    };
    explicit ScriptedPinger(Script& script) : script_(script) {}
    bool SendEcho(in_addr_t to) override {
        script_.sent.push_back(to);
        return true;
    }
    std::optional<in_addr_t> ReceiveReply(std::chrono::milliseconds) override {
        if (script_.replies.empty()) {
            return std::nullopt;
        }
        const in_addr_t reply = script_.replies.front();
        script_.replies.pop_front();
        return reply;
    }

  private:
    Script& script_;
};

Endpoint Host(int last, std::uint16_t port = 27015) {
    return Endpoint{htonl(0x7F000000u | static_cast<std::uint32_t>(last)), port};
}

ServerFields Row(const Endpoint& server, std::string_view name = "Arena") {
    ServerFields row;
    row[Field::Address] = server.Text();
    row[Field::Name] = name;
    return row;
}

struct Rig {
    ScriptedPinger::Script script;
    Clock::time_point now = Clock::time_point(1h);
    StringList found;
    QueryClock clock;
    RowPinger rows{found, std::make_unique<ScriptedPinger>(script), clock, [this] { return now; },
                   false};

    // The ping of the stored row of `server`; empty when it has none.
    std::string PingOf(const Endpoint& server) const {
        for (const std::string& row : found.Snapshot()) {
            if (RowKey(row) == server.Text()) {
                return RowField(row, Field::Ping);
            }
        }
        return "";
    }
};

TEST(RowPinger, AnEchoReplyStoresTheHostsRowsWithTheTimeItTook) {
    Rig rig;
    rig.rows.Add(Row(Host(2)), Host(2));
    rig.rows.Add(Row(Host(2, 27016)), Host(2, 27016));
    rig.rows.Add(Row(Host(3)), Host(3));
    EXPECT_EQ(rig.script.sent, (std::vector<in_addr_t>{Host(2).address, Host(3).address}));
    rig.now += 7ms;
    rig.script.replies.push_back(Host(2).address);
    rig.rows.Turn(0ms);
    EXPECT_EQ(rig.PingOf(Host(2)), "7");
    EXPECT_EQ(rig.PingOf(Host(2, 27016)), "7");
    EXPECT_EQ(rig.PingOf(Host(3)), "");
    EXPECT_FALSE(rig.rows.Idle());
    rig.now += 393ms;  // 400 ms after its echo went out, Host(3) gives up waiting
    rig.rows.Turn(0ms);
    EXPECT_EQ(rig.PingOf(Host(3)), "400");
    EXPECT_TRUE(rig.rows.Idle());
}

TEST(RowPinger, AnEarlierEchosDeadlineDoesNotEndALaterWaitOfTheSameHost) {
    Rig rig;
    const Clock::time_point start = rig.now;
    rig.rows.Add(Row(Host(2), "first"), Host(2));
    rig.now = start + 10ms;
    rig.script.replies.push_back(Host(2).address);
    rig.rows.Turn(0ms);
    ASSERT_EQ(rig.PingOf(Host(2)), "10");

    rig.now = start + 300ms;
    rig.rows.Add(Row(Host(2), "second"), Host(2));  // a second echo goes out
    ASSERT_EQ(rig.script.sent.size(), 2u);
    rig.now = start + 400ms;  // the first echo's deadline, long answered
    rig.rows.Turn(0ms);
    EXPECT_EQ(rig.PingOf(Host(2)), "10") << "the second row must wait for its own echo";
    EXPECT_EQ(rig.rows.WaitingRows(), 1u);

    rig.now = start + 420ms;
    rig.script.replies.push_back(Host(2).address);
    rig.rows.Turn(0ms);
    EXPECT_EQ(rig.PingOf(Host(2)), "120");
    EXPECT_TRUE(rig.rows.Idle());
}

Endpoint Numbered(std::size_t i) {
    return Endpoint{htonl(0x0A000000u + static_cast<std::uint32_t>(i)), 27015};
}

// Every queried host's row waits for its echo, however many there are.
TEST(RowPinger, EveryQueriedHostsRowWaitsForItsEcho) {
    Rig rig;
    const std::size_t hosts = 3 * RowPinger::kMaxWaiting;
    for (std::size_t i = 0; i < hosts; ++i) {
        rig.clock.InfoQuerySent(Numbered(i), rig.now);
    }
    for (std::size_t i = 0; i < hosts; ++i) {
        rig.rows.Add(Row(Numbered(i)), Numbered(i));
    }
    EXPECT_EQ(rig.rows.WaitingRows(), hosts);
    EXPECT_EQ(rig.script.sent.size(), hosts);
    EXPECT_EQ(rig.found.Size(), 0u);

    rig.now += RowPinger::kEchoWait;
    rig.rows.Turn(0ms);
    ASSERT_EQ(rig.found.Size(), hosts);
    for (const std::string& row : rig.found.Snapshot()) {
        ASSERT_EQ(RowField(row, Field::Ping), "400") << row;
    }
}

// Rows beyond what queried hosts can send (answers to a broadcast from ever new
// hosts) do not wait: they are stored at once with the time since the query.
TEST(RowPinger, RowsBeyondTheBoundAreStoredAtOnceWithTheTimeSinceTheQuery) {
    Rig rig;
    rig.clock.InfoQuerySent(Endpoint{INADDR_BROADCAST, 27015}, rig.now - 30ms);
    const std::size_t offered = RowPinger::kMaxWaiting + 50;
    for (std::size_t i = 0; i < offered; ++i) {
        rig.rows.Add(Row(Numbered(i)), Numbered(i));
    }
    EXPECT_EQ(rig.rows.WaitingRows(), RowPinger::kMaxWaiting);
    EXPECT_EQ(rig.script.sent.size(), RowPinger::kMaxWaiting);
    ASSERT_EQ(rig.found.Size(), 50u);
    for (const std::string& row : rig.found.Snapshot()) {
        EXPECT_EQ(RowField(row, Field::Ping), "30") << row;
    }
    // A later reply of a waiting server takes its row's place.
    rig.rows.Add(Row(Numbered(0), "again"), Numbered(0));
    EXPECT_EQ(rig.rows.WaitingRows(), RowPinger::kMaxWaiting);

    rig.now += RowPinger::kEchoWait;
    rig.rows.Turn(0ms);
    EXPECT_EQ(rig.found.Size(), offered);
    EXPECT_EQ(rig.rows.WaitingRows(), 0u);
    const auto rows = rig.found.Snapshot();
    EXPECT_EQ(
        std::count_if(rows.begin(), rows.end(),
                      [](const std::string& r) { return RowField(r, Field::Name) == "again"; }),
        1);
}

TEST(RowPinger, RowsNotYetStoredWhenTheStopComesAreDropped) {
    Rig rig;
    for (int host = 2; host < 6; ++host) {
        rig.rows.Add(Row(Host(host)), Host(host));
    }
    rig.now += RowPinger::kEchoWait;
    std::stop_source stop;
    stop.request_stop();
    rig.rows.Turn(0ms, stop.get_token());
    EXPECT_EQ(rig.found.Size(), 0u);
}

TEST(RowPinger, AFailureStoringOneHostsRowsDropsThemAlone) {
    Rig rig;
    std::vector<std::pair<std::string, ReplyKind>> stored;
    rig.rows.SetStoredObserver([&](const ServerFields& row, ReplyKind kind) {
        if (row[Field::Name] == "bad") {
            throw std::runtime_error("failed");
        }
        stored.emplace_back(row[Field::Address], kind);
    });
    rig.rows.Add(Row(Host(2), "bad"), Host(2), ReplyKind::SourceInfo);
    rig.rows.Add(Row(Host(3)), Host(3), ReplyKind::InfoString);
    rig.now += RowPinger::kEchoWait;
    EXPECT_NO_THROW(rig.rows.Turn(0ms));
    EXPECT_EQ(
        stored,
        (std::vector<std::pair<std::string, ReplyKind>>{{Host(3).Text(), ReplyKind::InfoString}}));
    EXPECT_TRUE(rig.rows.Idle());
}

TEST(RowPinger, WithoutEchoARowIsStoredAtOnceWithTheTimeSinceItsQuery) {
    StringList found;
    QueryClock clock;
    const Clock::time_point now = Clock::time_point(1h);
    clock.InfoQuerySent(Host(2), now - 25ms);
    RowPinger rows(found, nullptr, clock, [&] { return now; });
    rows.Add(Row(Host(2)), Host(2));
    ASSERT_EQ(found.Size(), 1u);
    EXPECT_EQ(RowField(found.Snapshot()[0], Field::Ping), "25");
}

}  // namespace
}  // namespace vistral
