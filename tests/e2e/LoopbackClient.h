#pragma once
// A client UDP socket on 127.0.0.1 that sends queries and waits a bounded time
// for replies.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistral::e2e {

struct Received {
    std::string bytes;
    std::string sender;  // "ip:port"
};

class LoopbackClient {
  public:
    LoopbackClient();
    ~LoopbackClient();
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    // `to` is "ip:port" on loopback.
    void Send(std::string_view to, std::string_view datagram);
    // The next datagram, or nothing after `timeout`.
    std::optional<Received> Receive(std::chrono::milliseconds timeout = std::chrono::seconds(1));
    // The bytes of the first reply to `datagram`, or empty after a second of silence.
    std::string Ask(std::string_view to, std::string_view datagram);
    // Exactly `count` datagrams, or fewer when a second passes without one.
    std::vector<Received> ReceiveMany(std::size_t count);

  private:
    int fd_ = -1;
};

}  // namespace vistral::e2e
