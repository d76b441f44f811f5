#pragma once
// ICMP echo: requests go out at once and replies are read as they come, so a
// host that ignores echo costs its wait alongside the others, not before them.

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace vistral {

class Pinger {
  public:
    // A raw ICMP socket when the process may open one, else the unprivileged
    // ICMP datagram socket; nothing when neither is allowed.
    static std::unique_ptr<Pinger> Open();
    ~Pinger();
    Pinger(const Pinger&) = delete;
    Pinger& operator=(const Pinger&) = delete;

    bool SendEcho(in_addr_t to);

    // The sender of the next echo reply meant for us, waiting at most `wait`.
    // Replies already queued are read without waiting.
    std::optional<in_addr_t> ReceiveReply(std::chrono::milliseconds wait);

    // ICMP messages taken off the socket, ours or not.
    std::size_t MessagesRead() const { return read_; }

  private:
    Pinger(int fd, bool raw);
    bool IsOurReply(const std::uint8_t* packet, std::size_t count) const;

    int fd_;
    bool raw_;
    std::uint16_t id_;
    std::uint16_t sequence_ = 0;
    std::atomic<std::size_t> read_{0};
};

}  // namespace vistral
