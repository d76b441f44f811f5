#pragma once
// ICMP echo: requests go out at once and replies are read as they come, so a
// host that ignores echo costs its wait alongside the others, not before them.

#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "query/Wakeup.h"

namespace vistral {

class Pinger {
  public:
    // A raw ICMP socket when the process may open one, else the unprivileged
    // ICMP datagram socket; nothing when neither is allowed.
    static std::unique_ptr<Pinger> Open();
    virtual ~Pinger() = default;

    virtual bool SendEcho(in_addr_t to) = 0;
    // An echo request to each of `to`, in that order, in as few system calls as
    // the socket allows; how many went out.
    virtual std::size_t SendEchoes(std::span<const in_addr_t> to);

    // The sender of the next echo reply meant for us, waiting at most `wait`
    // (no limit when empty), less when `wakeup` (may be null) is signalled.
    // Replies already queued are read without waiting.
    virtual std::optional<in_addr_t> ReceiveReply(WaitLimit wait, Wakeup* wakeup) = 0;
    // As ReceiveReply, appending to `senders`; once one reply is there, those
    // queued behind it are taken too, up to kReplyBatch in all, without waiting.
    static constexpr std::size_t kReplyBatch = 64;
    virtual void ReceiveReplies(WaitLimit wait, Wakeup* wakeup, std::vector<in_addr_t>& senders);

    // ICMP messages taken off the socket that were no echo reply at all,
    // anyone's: the socket is to let none through.
    virtual std::size_t OtherMessagesRead() const { return 0; }
};

}  // namespace vistral
