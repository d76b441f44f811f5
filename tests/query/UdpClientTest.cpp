// The UDP client on loopback: the broadcast permission, datagrams longer than
// the buffer, reading in batches, the count of datagrams the system dropped,
// and a socket that cannot be opened.

#include "query/UdpClient.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "query/Packets.h"
#include "query/Wakeup.h"

namespace vistral {
namespace {

using namespace std::chrono_literals;

// A plain socket on 127.0.0.1 that sends to the client under test.
class Peer {
  public:
    Peer() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~Peer() { close(fd_); }
    bool SendTo(const UdpClient& client, const std::string& datagram) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(client.LocalPort());
        return sendto(fd_, datagram.data(), datagram.size(), 0,
                      reinterpret_cast<const sockaddr*>(&to),
                      sizeof to) == static_cast<ssize_t>(datagram.size());
    }

  private:
    int fd_;
};

int BroadcastFlag(const UdpClient& client) {
    int value = -1;
    socklen_t size = sizeof value;
    if (getsockopt(client.Descriptor(), SOL_SOCKET, SO_BROADCAST, &value, &size) != 0) {
        return -1;
    }
    return value;
}

TEST(UdpClient, ABroadcastLeavesTheSocketWithoutBroadcastPermission) {
    UdpClient client;
    ASSERT_TRUE(client.IsOpen()) << client.OpenError();
    ASSERT_EQ(BroadcastFlag(client), 0);
    // Whether the datagram leaves depends on the namespace's routes; the
    // permission must be gone afterwards either way.
    client.Broadcast(27015, kInfoStringQuery);
    EXPECT_EQ(BroadcastFlag(client), 0);
    client.Broadcast(27016, kEngineInfoQuery);
    EXPECT_EQ(BroadcastFlag(client), 0);
}

TEST(UdpClient, ADatagramLongerThanTheBufferIsDroppedNotCut) {
    UdpClient client;
    ASSERT_TRUE(client.IsOpen()) << client.OpenError();
    client.Send(Endpoint{htonl(INADDR_LOOPBACK), 9}, "x");  // gives the socket its port
    Peer peer;
    const std::string whole(kReceiveBufferSize, 'w');
    const std::string tooLong(kReceiveBufferSize + 1, 'l');
    ASSERT_TRUE(peer.SendTo(client, tooLong));
    ASSERT_TRUE(peer.SendTo(client, whole));
    ASSERT_TRUE(peer.SendTo(client, tooLong));
    ASSERT_TRUE(peer.SendTo(client, "small"));

    std::vector<std::string> received;
    for (int i = 0; i < 8 && received.size() < 2; ++i) {
        for (const ReceivedDatagram& datagram : client.Receive(500ms)) {
            received.push_back(datagram.bytes);
        }
    }
    EXPECT_EQ(received, (std::vector<std::string>{whole, "small"}));
    EXPECT_EQ(client.TruncatedCount(), 2u);
}

// A port of its own for the client, so that a peer can send to it.
void TakePort(UdpClient& client) {
    client.Send(Endpoint{htonl(INADDR_LOOPBACK), 9}, "x");
}

TEST(UdpClient, QueuedDatagramsAreReadInBatchesInTheirOrder) {
    UdpClient client;
    ASSERT_TRUE(client.IsOpen()) << client.OpenError();
    TakePort(client);
    Peer peer;
    const std::size_t sent = UdpClient::kReceiveBatch + 10;
    for (std::size_t i = 0; i < sent; ++i) {
        ASSERT_TRUE(peer.SendTo(client, "datagram " + std::to_string(i)));
    }
    const std::vector<ReceivedDatagram> first = client.Receive(500ms);
    const std::vector<ReceivedDatagram> second = client.Receive(500ms);
    ASSERT_EQ(first.size(), UdpClient::kReceiveBatch);
    ASSERT_EQ(second.size(), 10u);
    std::size_t i = 0;
    for (const auto* batch : {&first, &second}) {
        for (const ReceivedDatagram& datagram : *batch) {
            EXPECT_EQ(datagram.bytes, "datagram " + std::to_string(i++));
            EXPECT_EQ(datagram.sender.address, htonl(INADDR_LOOPBACK));
        }
    }
    EXPECT_EQ(client.DroppedCount(), 0u);
}

// With a gathering time, the datagram that ends a wait is read together with
// those that follow it within that time; without one, it is read alone. A stop
// signalled meanwhile ends the gathering and is left for the next wait.
TEST(UdpClient, AReadWokenByADatagramGathersTheRestOfItsBurst) {
    for (const auto gather : {0ms, 1000ms}) {
        SCOPED_TRACE(gather.count());
        UdpClient client;
        ASSERT_TRUE(client.IsOpen()) << client.OpenError();
        TakePort(client);
        Wakeup wakeup;
        std::vector<ReceivedDatagram> read;
        std::thread reader([&] { read = client.Receive(std::nullopt, &wakeup, gather); });
        std::this_thread::sleep_for(50ms);  // the reader is waiting
        Peer peer;
        ASSERT_TRUE(peer.SendTo(client, "first"));
        std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(peer.SendTo(client, "second"));
        reader.join();
        ASSERT_EQ(read.size(), gather.count() > 0 ? 2u : 1u);
        EXPECT_EQ(read.front().bytes, "first");
    }

    UdpClient client;
    TakePort(client);
    Wakeup wakeup;
    std::vector<ReceivedDatagram> read;
    std::thread reader([&] { read = client.Receive(std::nullopt, &wakeup, 60s); });
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(Peer().SendTo(client, "first"));
    std::this_thread::sleep_for(100ms);
    wakeup.Signal();  // a stop: far sooner than the gathering's minute
    reader.join();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(client.Receive(std::nullopt, &wakeup).empty()) << "the signal was used up";
}

// The system tells the count with the first datagram queued after a drop.
TEST(UdpClient, DatagramsTheSystemDroppedForAFullQueueAreCounted) {
    UdpClient client;
    ASSERT_TRUE(client.IsOpen()) << client.OpenError();
    TakePort(client);
    const int small = 4096;  // the system doubles it: room for a few datagrams
    ASSERT_EQ(setsockopt(client.Descriptor(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
    Peer peer;
    constexpr std::size_t kSent = 200;
    for (std::size_t i = 0; i < kSent; ++i) {
        ASSERT_TRUE(peer.SendTo(client, std::string(100, 'f')));
    }
    std::size_t read = 0;
    for (auto batch = client.Receive(0ms); !batch.empty(); batch = client.Receive(0ms)) {
        read += batch.size();
    }
    ASSERT_GT(read, 0u);
    ASSERT_LT(read, kSent) << "the queue did not overflow";
    ASSERT_TRUE(peer.SendTo(client, "after"));
    const auto after = client.Receive(500ms);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].bytes, "after");
    EXPECT_EQ(client.DroppedCount(), kSent - read);
}

TEST(UdpClient, ASocketThatCannotBeOpenedSaysWhy) {
    UdpClient first;
    ASSERT_TRUE(first.IsOpen()) << first.OpenError();
    first.Send(Endpoint{htonl(INADDR_LOOPBACK), 9}, "x");
    const std::uint16_t taken = first.LocalPort();
    EXPECT_TRUE(first.OpenError().empty());

    UdpClient second(taken);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_NE(second.OpenError().find(std::to_string(taken)), std::string::npos)
        << second.OpenError();
    EXPECT_FALSE(second.Send(Endpoint{htonl(INADDR_LOOPBACK), 9}, "x"));
    EXPECT_TRUE(second.Receive(0ms).empty());
}

}  // namespace
}  // namespace vistral
