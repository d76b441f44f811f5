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
    virtual ~Pinger() = default;

    virtual bool SendEcho(in_addr_t to) = 0;

    // The sender of the next echo reply meant for us, waiting at most `wait`.
    virtual std::optional<in_addr_t> ReceiveReply(std::chrono::milliseconds wait) = 0;
};

}  // namespace vistral
