// The UDP client on loopback: the broadcast permission, datagrams longer than
// the buffer, and a socket that cannot be opened.

#include "query/UdpClient.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "query/Packets.h"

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
        if (const auto datagram = client.Receive(500ms)) {
            received.push_back(datagram->bytes);
        }
    }
    EXPECT_EQ(received, (std::vector<std::string>{whole, "small"}));
    EXPECT_EQ(client.TruncatedCount(), 2u);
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
    EXPECT_FALSE(second.Receive(0ms));
}

}  // namespace
}  // namespace vistral
