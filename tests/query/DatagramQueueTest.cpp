// The queue between the socket's reader and the handling: order, the bound in
// bytes, and what counts as idle.

#include "query/DatagramQueue.h"

#include <gtest/gtest.h>

#include <thread>

namespace vistral {
namespace {

using namespace std::chrono_literals;

ReceivedDatagram Datagram(std::size_t size, char fill) {
    return ReceivedDatagram{std::string(size, fill), Endpoint{0x0100007F, 27015}};
}

std::string Fills(const std::vector<ReceivedDatagram>& datagrams) {
    std::string fills;
    for (const ReceivedDatagram& datagram : datagrams) {
        fills += datagram.bytes.front();
    }
    return fills;
}

TEST(DatagramQueue, KeepsWhatFitsInOrderAndCountsTheRest) {
    // Room for two datagrams of 100 bytes and one of 20, not for a third of 100.
    const std::size_t room =
        2 * DatagramQueue::Cost(Datagram(100, 'x')) + DatagramQueue::Cost(Datagram(20, 'x'));
    DatagramQueue queue(room);
    std::vector<ReceivedDatagram> first;
    first.push_back(Datagram(100, 'a'));
    first.push_back(Datagram(100, 'b'));
    first.push_back(Datagram(100, 'c'));  // does not fit
    first.push_back(Datagram(20, 'd'));   // fits after all
    queue.Push(std::move(first));
    EXPECT_EQ(queue.DroppedCount(), 1u);
    EXPECT_FALSE(queue.Idle());

    const auto taken = queue.Take(0ms, {});
    EXPECT_EQ(Fills(taken), "abd");
    // Taken but not yet handled: still counted, so still no room.
    std::vector<ReceivedDatagram> second;
    second.push_back(Datagram(20, 'e'));
    queue.Push(std::move(second));
    EXPECT_EQ(queue.DroppedCount(), 2u);
    EXPECT_FALSE(queue.Idle());

    queue.Handled();
    EXPECT_TRUE(queue.Idle());
    std::vector<ReceivedDatagram> third;
    third.push_back(Datagram(100, 'f'));
    third.push_back(Datagram(100, 'g'));
    queue.Push(std::move(third));
    EXPECT_EQ(Fills(queue.Take(0ms, {})), "fg");
    EXPECT_EQ(queue.DroppedCount(), 2u);
}

// Batches pushed one after the other are taken one at a time, oldest first;
// the queue is idle once the last one taken is handled.
TEST(DatagramQueue, BatchesAreTakenOneAtATimeInTheOrderPushed) {
    DatagramQueue queue;
    for (const std::string_view batch : {"hi", "j", "kl"}) {
        std::vector<ReceivedDatagram> datagrams;
        for (const char fill : batch) {
            datagrams.push_back(Datagram(30, fill));
        }
        queue.Push(std::move(datagrams));
    }
    for (const std::string_view batch : {"hi", "j", "kl"}) {
        EXPECT_FALSE(queue.Idle());
        EXPECT_EQ(Fills(queue.Take(0ms, {})), batch);
        queue.Handled();
    }
    EXPECT_TRUE(queue.Idle());
    EXPECT_TRUE(queue.Take(0ms, {}).empty());
}

TEST(DatagramQueue, TakeWakesForADatagramAndForTheStop) {
    DatagramQueue queue;
    std::jthread pusher([&] {
        std::this_thread::sleep_for(50ms);
        std::vector<ReceivedDatagram> one;
        one.push_back(Datagram(10, 'a'));
        queue.Push(std::move(one));
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Fills(queue.Take(10s, {})), "a");
    queue.Handled();

    std::stop_source stop;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(50ms);
        stop.request_stop();
    });
    EXPECT_TRUE(queue.Take(10s, stop.get_token()).empty());
    // Either wait running its 10 s would be the fault.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_TRUE(queue.Idle());
}

TEST(DatagramQueue, TakeWithNoLimitWaitsForADatagramOrTheStop) {
    DatagramQueue queue;
    std::stop_source stop;
    std::jthread helper([&] {
        std::this_thread::sleep_for(50ms);
        std::vector<ReceivedDatagram> one;
        one.push_back(Datagram(10, 'b'));
        queue.Push(std::move(one));
        std::this_thread::sleep_for(50ms);
        stop.request_stop();
    });
    EXPECT_EQ(Fills(queue.Take(std::nullopt, stop.get_token())), "b");
    queue.Handled();
    EXPECT_TRUE(queue.Take(std::nullopt, stop.get_token()).empty());
    EXPECT_TRUE(stop.stop_requested()) << "it returned before there was a reason to";
}

}  // namespace
}  // namespace vistral
