// The echo socket against real ICMP on loopback. The tests in this file own the
// addresses 127.42.0.0/16.

#include "query/Pinger.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace vistral {
namespace {

using namespace std::chrono_literals;

in_addr_t Address(const char* dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

// Datagrams to ports where nothing listens: each draws a port-unreachable.
void SendToClosedPorts(int count) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < count; ++i) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = Address("127.42.0.9");
        to.sin_port = htons(static_cast<std::uint16_t>(40000 + i));
        ASSERT_EQ(sendto(fd, "x", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 1);
    }
    close(fd);
}

// A sweep to closed ports draws a storm of ICMP errors, and on loopback each
// echo request is itself received: the echo socket takes off only the replies.
TEST(Pinger, OnlyEchoRepliesReachTheEchoSocket) {
    const auto pinger = Pinger::Open();
    ASSERT_NE(pinger, nullptr) << "echo requests need a raw or ICMP datagram socket";
    SendToClosedPorts(200);
    std::this_thread::sleep_for(50ms);  // the errors are queued (or filtered) by now
    const in_addr_t hosts[] = {Address("127.42.0.1"), Address("127.42.0.2"), Address("127.42.0.3")};
    for (const in_addr_t host : hosts) {
        ASSERT_TRUE(pinger->SendEcho(host));
    }
    for (const in_addr_t host : hosts) {
        const auto reply = pinger->ReceiveReply(2s, nullptr);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(*reply, host);  // replies come back in the order sent
    }
    // Errors and our own requests are kept off; other tests' replies may not be.
    EXPECT_EQ(pinger->OtherMessagesRead(), 0u);
    EXPECT_FALSE(pinger->ReceiveReply(0ms, nullptr).has_value());
}

// Replies already queued are read at once, even with no time to wait.
TEST(Pinger, QueuedRepliesAreTakenWithoutWaiting) {
    const auto pinger = Pinger::Open();
    ASSERT_NE(pinger, nullptr) << "echo requests need a raw or ICMP datagram socket";
    constexpr int kHosts = 50;
    for (int i = 1; i <= kHosts; ++i) {
        const std::string host = "127.42.1." + std::to_string(i);
        ASSERT_TRUE(pinger->SendEcho(Address(host.c_str())));
    }
    std::this_thread::sleep_for(100ms);
    int taken = 0;
    while (pinger->ReceiveReply(0ms, nullptr)) {
        ++taken;
    }
    EXPECT_EQ(taken, kHosts);
}

}  // namespace
}  // namespace vistral
