#pragma once
// ICMP echo: requests go out at once and replies are read as they come, so a
// host that ignores echo costs its wait alongside the others, not before them.

#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "query/Wakeup.h"

namespace vistral {

class Pinger {
  public:
    // A raw ICMP socket when the process may open one, else the unprivileged
    // ICMP datagram socket; nothing when neither is allowed.
    static std::unique_ptr<Pinger> Open();
    virtual ~Pinger() = default;

    virtual bool SendEcho(in_addr_t to) = 0;

    // The sender of the next echo reply meant for us, waiting at most `wait`
    // (no limit when empty), less when `wakeup` (may be null) is signalled.
    // Replies already queued are read without waiting.
    virtual std::optional<in_addr_t> ReceiveReply(WaitLimit wait, Wakeup* wakeup) = 0;

    // ICMP messages taken off the socket that were no echo reply at all,
    // anyone's: the socket is to let none through.
    virtual std::size_t OtherMessagesRead() const { return 0; }
};

}  // namespace vistral
