// Echo requests and replies in batches through the real echo socket on
// loopback, alone and under the row pinger. The tests in this file own the
// addresses 127.58.0.0/16.

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "query/Pinger.h"
#include "query/RowPinger.h"

namespace vistral {
namespace {

using namespace std::chrono_literals;

in_addr_t Address(int third, int fourth) {
    return htonl(0x7F3A0000u | static_cast<std::uint32_t>(third << 8 | fourth));
}

Endpoint Server(int third, int fourth) {
    return Endpoint{Address(third, fourth), 27015};
}

ServerFields Row(const Endpoint& server) {
    ServerFields row;
    row[Field::Address] = server.Text();
    row[Field::Name] = "Batch";
    return row;
}

// Hosts beyond one system call's batch, each answered once, none lost; replies
// queued together come off together.
TEST(EchoBatch, EveryRequestOfABatchIsAnsweredAndRepliesAreReadTogether) {
    const auto pinger = Pinger::Open();
    ASSERT_NE(pinger, nullptr) << "echo requests need a raw or ICMP datagram socket";
    std::vector<in_addr_t> hosts;
    for (int i = 1; i <= 300; ++i) {
        hosts.push_back(Address(i / 250, 1 + i % 250));
    }
    ASSERT_EQ(pinger->SendEchoes(hosts), hosts.size());
    std::this_thread::sleep_for(100ms);  // every reply is queued by now
    std::vector<in_addr_t> replies;
    pinger->ReceiveReplies(2s, nullptr, replies);
    // Other tests' replies, read beside ours, may take places in the batch.
    EXPECT_GT(replies.size(), 1u) << "queued replies were read one at a time";
    EXPECT_LE(replies.size(), Pinger::kReplyBatch);
    for (int reads = 0; reads < 100 && replies.size() < hosts.size(); ++reads) {
        pinger->ReceiveReplies(2s, nullptr, replies);
    }
    EXPECT_EQ(std::multiset<in_addr_t>(replies.begin(), replies.end()),
              std::multiset<in_addr_t>(hosts.begin(), hosts.end()));
    std::vector<in_addr_t> more;
    pinger->ReceiveReplies(0ms, nullptr, more);
    EXPECT_TRUE(more.empty());
}

// Rows of many hosts through the row pinger's own thread: each host's gathered
// request goes out soon, and its reply, read in a batch, stores the row with a
// measured time instead of the 400 ms a lost reply would give.
TEST(EchoBatch, RowsOfManyHostsAreStoredByTheirRepliesSoon) {
    StringList found;
    QueryClock clock;
    RowPinger rows{found, Pinger::Open(), clock};
    ASSERT_TRUE(rows.UsesEcho());
    constexpr int kHosts = 200;
    const auto start = RowPinger::Clock::now();
    for (int i = 0; i < kHosts; ++i) {
        rows.Add(Row(Server(10 + i / 100, 1 + i % 100)), Server(10 + i / 100, 1 + i % 100));
    }
    // Unsent, a row would never be stored; lost, its reply would take 400 ms.
    while (found.Size() < kHosts && RowPinger::Clock::now() - start < 2s) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(found.Size(), static_cast<std::size_t>(kHosts));
    for (const std::string& row : found.Snapshot()) {
        EXPECT_LT(std::stoi(RowField(row, Field::Ping)), 300) << row;
    }
    EXPECT_TRUE(rows.Idle());
}

// A lone row's request does not wait for others to fill its batch.
TEST(EchoBatch, ALoneRowsRequestGoesOutWithinItsGatherTime) {
    StringList found;
    QueryClock clock;
    RowPinger rows{found, Pinger::Open(), clock};
    ASSERT_TRUE(rows.UsesEcho());
    const auto start = RowPinger::Clock::now();
    rows.Add(Row(Server(20, 1)), Server(20, 1));
    while (found.Size() == 0 && RowPinger::Clock::now() - start < 2s) {
        std::this_thread::sleep_for(1ms);
    }
    // Generous for a loaded machine; never sent, it is never stored.
    EXPECT_LT(RowPinger::Clock::now() - start, 300ms);
    ASSERT_EQ(found.Size(), 1u);
    EXPECT_LT(std::stoi(RowField(found.Snapshot()[0], Field::Ping)), 300);
}

// A reply read late is measured when it is read, never earlier.
TEST(EchoBatch, AReplyReadLateIsNotMeasuredEarly) {
    StringList found;
    QueryClock clock;
    RowPinger rows{found, Pinger::Open(), clock, RowPinger::Clock::now, false};
    ASSERT_TRUE(rows.UsesEcho());
    rows.Add(Row(Server(30, 1)), Server(30, 1));
    rows.SendGathered();
    std::this_thread::sleep_for(60ms);  // the reply waits in the queue
    rows.Turn(1s);
    ASSERT_EQ(found.Size(), 1u);
    const int ping = std::stoi(RowField(found.Snapshot()[0], Field::Ping));
    EXPECT_GE(ping, 60);
    EXPECT_LT(ping, 400);
}

}  // namespace
}  // namespace vistral
