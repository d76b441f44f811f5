#pragma once
// ICMP echo: requests go out at once and replies are read as they come, so a
// host that ignores echo costs its wait alongside the others, not before them.

#include <netinet/in.h>

#include <chrono>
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
    std::optional<in_addr_t> ReceiveReply(std::chrono::milliseconds wait);

  private:
    Pinger(int fd, bool raw);

    int fd_;
    bool raw_;
    std::uint16_t id_;
    std::uint16_t sequence_ = 0;
};

}  // namespace vistral
