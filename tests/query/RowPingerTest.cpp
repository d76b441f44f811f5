// The row pinger driven by scripted echo replies and a clock of the test's own:
// which rows wait, for how long, and what their ping reads.

#include "query/RowPinger.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <span>
#include <stdexcept>
#include <thread>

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
        std::vector<WaitLimit> waits;      // asked of each ReceiveReply
        std::vector<std::size_t> batches;  // the size of each SendEchoes
    };
    explicit ScriptedPinger(Script& script) : script_(script) {}
    bool SendEcho(in_addr_t to) override {
        script_.sent.push_back(to);
        return true;
    }
    std::size_t SendEchoes(std::span<const in_addr_t> to) override {
        script_.batches.push_back(to.size());
        return Pinger::SendEchoes(to);
    }
    std::optional<in_addr_t> ReceiveReply(WaitLimit wait, Wakeup*) override {
        script_.waits.push_back(wait);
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
    rig.rows.SendGathered();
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

// A row waits as one record: every field comes back from it as it was given,
// texts holding the separator and escape bytes or empty too, with its ping set;
// a later row of the same server replaces it and keeps its bots count.
TEST(RowPinger, AWaitingRowKeepsEveryFieldAndGetsItsPing) {
    Rig rig;
    ServerFields given;
    for (std::size_t i = 0; i < kRowFieldCount; ++i) {
        given.texts[i] = i % 4 == 1 ? ""
                                    : "t" + std::to_string(i) +
                                          "\x86\x1B"
                                          "x\x1B";
    }
    given[Field::Address] = Host(2).Text();
    given[Field::Bots] = "3";
    ServerFields again = given;
    again[Field::Name] = "again \x86";
    again[Field::Bots] = "";  // an info string reply tells no count
    rig.rows.Add(given, Host(2), ReplyKind::SourceInfo);
    rig.rows.Add(Row(Host(3)), Host(3));
    rig.rows.SendGathered();
    rig.now += 9ms;
    rig.script.replies.push_back(Host(2).address);
    rig.rows.Turn(0ms);
    ASSERT_EQ(rig.found.Size(), 1u);
    ServerFields expected = given;
    expected[Field::Ping] = "9";
    EXPECT_EQ(SplitServerRow(rig.found.Snapshot()[0]), expected);

    rig.rows.Add(again, Host(2), ReplyKind::SourceInfo);
    rig.rows.Add(again, Host(2), ReplyKind::InfoString);  // replaces the waiting one
    EXPECT_EQ(rig.rows.WaitingRows(), 2u);
    rig.rows.SendGathered();
    rig.now += 4ms;
    rig.script.replies.push_back(Host(2).address);
    rig.rows.Turn(0ms);
    expected = again;
    expected[Field::Ping] = "4";
    expected[Field::Bots] = "3";
    const auto rows = rig.found.Snapshot();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(SplitServerRow(rows[0]), expected);
}

TEST(RowPinger, AnEarlierEchosDeadlineDoesNotEndALaterWaitOfTheSameHost) {
    Rig rig;
    const Clock::time_point start = rig.now;
    rig.rows.Add(Row(Host(2), "first"), Host(2));
    rig.rows.SendGathered();
    rig.now = start + 10ms;
    rig.script.replies.push_back(Host(2).address);
    rig.rows.Turn(0ms);
    ASSERT_EQ(rig.PingOf(Host(2)), "10");

    rig.now = start + 300ms;
    rig.rows.Add(Row(Host(2), "second"), Host(2));  // a second echo goes out
    rig.rows.SendGathered();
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
    rig.rows.SendGathered();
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
    rig.rows.SendGathered();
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
    rig.rows.SendGathered();
    rig.now += RowPinger::kEchoWait;
    std::stop_source stop;
    stop.request_stop();
    rig.rows.Turn(0ms, stop.get_token());
    EXPECT_EQ(rig.found.Size(), 0u);
}

TEST(RowPinger, AFailureStoringOneHostsRowsDropsThemAlone) {
    Rig rig;
    std::vector<std::pair<std::string, ReplyKind>> stored;
    rig.rows.SetStoredObserver([&](std::string_view row, ReplyKind kind) {
        if (RowField(row, Field::Name) == "bad") {
            throw std::runtime_error("failed");
        }
        stored.emplace_back(RowField(row, Field::Address), kind);
    });
    rig.rows.Add(Row(Host(2), "bad"), Host(2), ReplyKind::SourceInfo);
    rig.rows.Add(Row(Host(3)), Host(3), ReplyKind::InfoString);
    rig.rows.SendGathered();
    rig.now += RowPinger::kEchoWait;
    EXPECT_EQ(rig.rows.FailureCount(), 0u);
    EXPECT_NO_THROW(rig.rows.Turn(0ms));
    EXPECT_EQ(rig.rows.FailureCount(), 1u);  // the dropped host is counted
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

// The loop waits for an echo reply only as long as the soonest row's wait has
// left; with no row waiting it has no reason to wake before a reply comes.
TEST(RowPinger, TheWaitForAReplyEndsAtTheSoonestRowsDeadlineAndNotBefore) {
    struct Case {
        const char* what;
        std::vector<std::chrono::milliseconds> rowsAgo;  // rows added this long before the turn
        WaitLimit asked;
        WaitLimit expected;
    };
    const Case cases[] = {
        {"nothing waits", {}, std::nullopt, std::nullopt},
        {"nothing waits, a limit asked", {}, 50ms, 50ms},
        {"one row, 100 ms old", {100ms}, std::nullopt, 300ms},
        {"the oldest row decides", {350ms, 10ms}, std::nullopt, 50ms},
        {"a row past its deadline", {500ms}, std::nullopt, 0ms},
        {"a shorter limit asked", {100ms}, 20ms, 20ms},
    };
    for (const Case& c : cases) {
        Rig rig;
        const Clock::time_point turn = rig.now + 1s;
        for (std::size_t i = 0; i < c.rowsAgo.size(); ++i) {
            rig.now = turn - c.rowsAgo[i];
            rig.rows.Add(Row(Host(static_cast<int>(i) + 2)), Host(static_cast<int>(i) + 2));
            rig.rows.SendGathered();
        }
        rig.now = turn;
        rig.rows.Turn(c.asked);
        ASSERT_EQ(rig.script.waits.size(), 1u) << c.what;
        EXPECT_EQ(rig.script.waits[0], c.expected) << c.what;
    }
}

// A host that has answered leaves nothing to wake for: its echo's deadline
// does not end a later wait, while another host's still does.
TEST(RowPinger, AnAnsweredHostsDeadlineIsNoReasonToWake) {
    Rig rig;
    rig.rows.Add(Row(Host(2)), Host(2));
    rig.rows.SendGathered();
    rig.now += 50ms;
    rig.rows.Add(Row(Host(3)), Host(3));
    rig.rows.SendGathered();
    rig.now += 10ms;
    rig.script.replies.push_back(Host(2).address);
    rig.rows.Turn(0ms);
    ASSERT_EQ(rig.PingOf(Host(2)), "60");
    rig.rows.Turn(std::nullopt);
    EXPECT_EQ(rig.script.waits.back(), RowPinger::kEchoWait - 10ms) << "Host(3)'s deadline";

    rig.script.replies.push_back(Host(3).address);
    rig.rows.Turn(0ms);
    ASSERT_EQ(rig.PingOf(Host(3)), "10");
    rig.rows.Turn(std::nullopt);
    EXPECT_EQ(rig.script.waits.back(), std::nullopt) << "every host has answered";
}

// Requests gathered within kEchoGather go out in one batch when it is up, and a
// row's time runs from then, not from when the row came.
TEST(RowPinger, GatheredRequestsGoOutTogetherAndTimeRunsFromTheSend) {
    Rig rig;
    for (int host = 2; host < 5; ++host) {
        rig.rows.Add(Row(Host(host)), Host(host));
    }
    rig.rows.Turn(std::nullopt);
    EXPECT_TRUE(rig.script.sent.empty()) << "sent before its time";
    ASSERT_EQ(rig.script.waits.size(), 1u);
    EXPECT_EQ(rig.script.waits[0], RowPinger::kEchoGather) << "the wait must end to send them";

    rig.now += RowPinger::kEchoGather;
    rig.rows.Turn(0ms);
    EXPECT_EQ(rig.script.batches, (std::vector<std::size_t>{3}));
    EXPECT_EQ(rig.script.sent,
              (std::vector<in_addr_t>{Host(2).address, Host(3).address, Host(4).address}));
    rig.now += 5ms;
    rig.script.replies.push_back(Host(3).address);
    rig.rows.Turn(0ms);
    EXPECT_EQ(rig.PingOf(Host(3)), "5");
    rig.now += RowPinger::kEchoWait - 5ms;  // 400 ms after the send, not after the rows came
    rig.rows.Turn(0ms);
    EXPECT_EQ(rig.PingOf(Host(2)), "400");
    EXPECT_TRUE(rig.rows.Idle());
}

// A full batch, or one the listener asks to go soon, is sent by the loop's next
// turn without waiting for its time; the adding thread sends nothing.
TEST(RowPinger, ADueBatchGoesOutAtTheNextTurnWithoutWaitingForItsTime) {
    struct Case {
        std::size_t hosts;
        bool soon;  // SendGatheredSoon after adding them
        std::size_t sentAtOnce;
    };
    const Case cases[] = {
        {RowPinger::kEchoBatch, false, RowPinger::kEchoBatch},
        {RowPinger::kEchoBatch + 1, false, RowPinger::kEchoBatch + 1},
        {3, true, 3},
        {3, false, 0},
        {0, true, 0},
    };
    for (const Case& c : cases) {
        Rig rig;
        for (std::size_t i = 0; i < c.hosts; ++i) {
            rig.rows.Add(Row(Numbered(i)), Numbered(i));
        }
        if (c.soon) {
            rig.rows.SendGatheredSoon();
        }
        EXPECT_TRUE(rig.script.sent.empty()) << c.hosts << " sent by the adding thread";
        rig.rows.Turn(std::nullopt);
        ASSERT_EQ(rig.script.waits.size(), 1u);
        if (c.sentAtOnce > 0) {
            EXPECT_EQ(rig.script.waits[0], 0ms) << c.hosts << " waited for";
            EXPECT_EQ(rig.script.batches, (std::vector<std::size_t>{c.sentAtOnce})) << c.hosts;
        } else {
            EXPECT_NE(rig.script.waits[0], 0ms) << c.hosts;
            EXPECT_TRUE(rig.script.batches.empty()) << c.hosts << " sent before its time";
        }
        EXPECT_EQ(rig.script.sent.size(), c.sentAtOnce) << c.hosts;
    }
}

// A reply that comes while the host's next request is still gathered answers
// the earlier request: the row waits for its own.
TEST(RowPinger, AReplyBeforeTheRequestWentOutDoesNotEndTheWait) {
    Rig rig;
    rig.rows.Add(Row(Host(2), "first"), Host(2));
    rig.rows.SendGathered();
    rig.now += 3ms;
    rig.script.replies.push_back(Host(2).address);
    rig.rows.Turn(0ms);
    ASSERT_EQ(rig.PingOf(Host(2)), "3");

    rig.rows.Add(Row(Host(2), "second"), Host(2));
    rig.script.replies.push_back(Host(2).address);  // a duplicate of the first reply
    rig.rows.Turn(0ms);
    EXPECT_EQ(rig.rows.WaitingRows(), 1u);
    rig.rows.SendGathered();
    rig.now += 9ms;
    rig.script.replies.push_back(Host(2).address);
    rig.rows.Turn(0ms);
    EXPECT_EQ(RowField(rig.found.Snapshot()[0], Field::Name), "second");
    EXPECT_EQ(rig.PingOf(Host(2)), "9");
}

// Several replies taken in one read are each stored, with the time of the read.
TEST(RowPinger, RepliesReadTogetherAreAllStored) {
    class BatchPinger : public ScriptedPinger {
      public:
        using ScriptedPinger::ScriptedPinger;
        void ReceiveReplies(WaitLimit wait, Wakeup* wakeup,
                            std::vector<in_addr_t>& senders) override {
            while (const auto sender = ReceiveReply(wait, wakeup)) {
                senders.push_back(*sender);
            }
        }
    };
    ScriptedPinger::Script script;
    Clock::time_point now = Clock::time_point(1h);
    StringList found;
    QueryClock clock;
    RowPinger rows{found, std::make_unique<BatchPinger>(script), clock, [&] { return now; }, false};
    for (int host = 2; host < 6; ++host) {
        rows.Add(Row(Host(host)), Host(host));
    }
    rows.SendGathered();
    now += 4ms;
    script.replies = {Host(5).address, Host(2).address, Host(4).address};
    rows.Turn(0ms);
    ASSERT_EQ(found.Size(), 3u);
    for (const std::string& row : found.Snapshot()) {
        EXPECT_EQ(RowField(row, Field::Ping), "4") << row;
    }
    EXPECT_EQ(rows.WaitingRows(), 1u);
}

// Waits on a socket pair for as long as it is asked, or until the wakeup is
// signalled; counts its calls. Its wait is capped so that a missed wakeup shows
// as a slow test rather than a hung one.
class BlockingPinger : public Pinger {
  public:
    struct Record {
        std::atomic<int> calls{0};
        std::mutex mutex;
        std::vector<WaitLimit> waits;
    };
    explicit BlockingPinger(Record& record) : record_(record) {
        socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, fds_);
    }
    ~BlockingPinger() override {
        close(fds_[0]);
        close(fds_[1]);
    }
    bool SendEcho(in_addr_t) override { return true; }
    std::optional<in_addr_t> ReceiveReply(WaitLimit wait, Wakeup* wakeup) override {
        {
            const std::lock_guard lock(record_.mutex);
            record_.waits.push_back(wait);
        }
        ++record_.calls;
        WaitReadable(fds_[0], wakeup, wait ? std::min(*wait, kCap) : kCap);
        return std::nullopt;
    }
    static constexpr std::chrono::milliseconds kCap{3000};

  private:
    Record& record_;
    int fds_[2] = {-1, -1};
};

TEST(RowPinger, ItsThreadDoesNotTurnWhileNothingWaitsAndWakesForARowAndTheStop) {
    BlockingPinger::Record record;
    StringList found;
    QueryClock clock;
    RowPinger rows{found, std::make_unique<BlockingPinger>(record), clock};
    // Long enough for a loop that looks every 100 ms to have turned several times.
    std::this_thread::sleep_for(350ms);
    EXPECT_EQ(record.calls.load(), 1) << "it turned with nothing to do";

    // A row to wait for ends the wait that had no limit: the next one has the
    // row's deadline.
    rows.Add(Row(Host(2)), Host(2));
    for (int i = 0; i < 200 && record.calls.load() < 2; ++i) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_GE(record.calls.load(), 2) << "the row did not wake it";
    {
        const std::lock_guard lock(record.mutex);
        EXPECT_EQ(record.waits.front(), std::nullopt);
        ASSERT_TRUE(record.waits[1].has_value());
        EXPECT_LE(*record.waits[1], RowPinger::kEchoWait);
    }
    // Its row stored, it waits with no limit again; the stop ends that wait.
    for (int i = 0; i < 200 && !rows.Idle(); ++i) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(rows.Idle());
    std::this_thread::sleep_for(50ms);
    const auto start = Clock::now();
    rows.Stop();
    // Missed, the stop would wait out the 3 s cap.
    EXPECT_LT(Clock::now() - start, 1000ms);
}

}  // namespace
}  // namespace vistral
