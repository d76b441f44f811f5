/*
 * Sends datagrams to loopback endpoints and collects the replies through one UDP socket, which
 * lives as long as the client. Every destination is parsed and checked before it is used. All
 * reading goes through Receive, on which Ask and ReceiveMany are built, so a reply left unread by
 * one call is handed to the next.
 */
#include "LoopbackClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace vistral::e2e {
namespace {

sockaddr_in Loopback(std::string_view endpoint) {
    const std::size_t colon = endpoint.find(':');
    const std::string ip(endpoint.substr(0, colon));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port =
        htons(static_cast<std::uint16_t>(std::stoi(std::string(endpoint.substr(colon + 1)))));
    if (inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1 ||
        ntohl(address.sin_addr.s_addr) >> 24 != 127) {
        throw std::invalid_argument("not a loopback endpoint: " + std::string(endpoint));
    }
    return address;
}

}  // namespace

LoopbackClient::LoopbackClient() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    // Port 0 lets the kernel pick a free port, so clients can exist side by side.
    const sockaddr_in local = Loopback("127.0.0.1:0");
    bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local);
}

LoopbackClient::~LoopbackClient() {
    close(fd_);
}

void LoopbackClient::Send(std::string_view to, std::string_view datagram) {
    const sockaddr_in address = Loopback(to);
    sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&address),
           sizeof address);
}

std::optional<Received> LoopbackClient::Receive(std::chrono::milliseconds timeout) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) {
        return std::nullopt;
    }
    // Larger than any UDP payload, so a datagram is never cut short.
    std::string buffer(65536, '\0');
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    const ssize_t size = recvfrom(fd_, buffer.data(), buffer.size(), 0,
                                  reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (size < 0) {
        return std::nullopt;
    }
    buffer.resize(static_cast<std::size_t>(size));
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
    return Received{std::move(buffer),
                    std::string(ip) + ":" + std::to_string(ntohs(from.sin_port))};
}

std::string LoopbackClient::Ask(std::string_view to, std::string_view datagram) {
    Send(to, datagram);
    const auto reply = Receive();
    return reply ? reply->bytes : std::string();
}

std::vector<Received> LoopbackClient::ReceiveMany(std::size_t count) {
    std::vector<Received> received;
    // Each datagram gets a fresh one-second wait, so the limit is on the gap between replies and
    // not on the whole call.
    while (received.size() < count) {
        auto next = Receive();
        if (!next) {
            break;
        }
        received.push_back(std::move(*next));
    }
    return received;
}

}  // namespace vistral::e2e
