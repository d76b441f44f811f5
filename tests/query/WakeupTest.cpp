// The wakeup a waiting thread polls beside its socket: a signal ends the wait
// at once, whatever its limit, and is used up by the wait it ends.

#include "query/Wakeup.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "query/UdpClient.h"

namespace vistral {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct SocketPair {
    int fds[2] = {-1, -1};
    SocketPair() { socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, fds); }
    ~SocketPair() {
        close(fds[0]);
        close(fds[1]);
    }
};

TEST(Wakeup, ASignalEndsAWaitWithNoLimitAndIsUsedUpByIt) {
    SocketPair pair;
    Wakeup wakeup;
    auto waiting = std::async(std::launch::async,
                              [&] { return WaitReadable(pair.fds[0], &wakeup, std::nullopt); });
    std::this_thread::sleep_for(50ms);  // the waiter is in its wait by now
    wakeup.Signal();
    ASSERT_EQ(waiting.wait_for(2s), std::future_status::ready) << "the signal did not wake it";
    EXPECT_FALSE(waiting.get()) << "nothing was there to read";
    // Used up: the next wait runs to its limit.
    EXPECT_FALSE(WaitReadable(pair.fds[0], &wakeup, 0ms));
    const auto start = Clock::now();
    EXPECT_FALSE(WaitReadable(pair.fds[0], &wakeup, 30ms));
    EXPECT_GE(Clock::now() - start, 25ms);
}

TEST(Wakeup, ASignalGivenBeforeTheWaitEndsItAndDataIsSeenBesideIt) {
    struct Case {
        bool signalled;
        bool data;
    };
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        SocketPair pair;
        Wakeup wakeup;
        if (c.signalled) {
            wakeup.Signal();
        }
        if (c.data) {
            ASSERT_EQ(write(pair.fds[1], "x", 1), 1);
        }
        auto waiting = std::async(std::launch::async,
                                  [&] { return WaitReadable(pair.fds[0], &wakeup, std::nullopt); });
        ASSERT_EQ(waiting.wait_for(2s), std::future_status::ready)
            << "signalled " << c.signalled << ", data " << c.data;
        EXPECT_EQ(waiting.get(), c.data) << "signalled " << c.signalled;
        // A signal that ended nothing waits for the next wait, which ends at
        // once even with no data.
        if (c.signalled && c.data) {
            char byte = 0;
            ASSERT_EQ(read(pair.fds[0], &byte, 1), 1);
            auto next = std::async(std::launch::async, [&] {
                return WaitReadable(pair.fds[0], &wakeup, std::nullopt);
            });
            const bool ended = next.wait_for(2s) == std::future_status::ready;
            if (!ended) {
                ASSERT_EQ(write(pair.fds[1], "x", 1), 1);  // frees the stuck wait
            }
            EXPECT_TRUE(ended) << "the signal was used up by a wait the data ended";
            next.get();
        }
    }
}

TEST(Wakeup, ASignalEndsTheSocketsReceiveWithNoLimit) {
    UdpClient udp;
    ASSERT_TRUE(udp.IsOpen());
    Wakeup wakeup;
    auto receiving =
        std::async(std::launch::async, [&] { return udp.Receive(std::nullopt, &wakeup); });
    std::this_thread::sleep_for(50ms);
    wakeup.Signal();
    ASSERT_EQ(receiving.wait_for(2s), std::future_status::ready);
    EXPECT_TRUE(receiving.get().empty());
}

}  // namespace
}  // namespace vistral
