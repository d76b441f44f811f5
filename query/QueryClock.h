#pragma once
// When the latest information query went to each target of the running and the
// previous pass. It gives a reply's ping when echo requests cannot be sent, it
// tells whether an information reply answers a query of ours, and it lets a
// server's challenge to an information query be answered once per query, never
// in a loop.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "query/UdpClient.h"

namespace vistral {

class QueryClock {
  public:
    using Clock = std::chrono::steady_clock;

    // A new pass begins: targets of passes before the previous one are forgotten.
    void BeginPass();

    // A broadcast is recorded as the target 255.255.255.255 at its port.
    void InfoQuerySent(const Endpoint& to, Clock::time_point at = Clock::now());

    // Whether an information query of the running or the previous pass went to
    // `from`, or a broadcast of those passes went to its port (any host may
    // answer a broadcast).
    bool Queried(const Endpoint& from) const;

    // Time from the latest information query to `from` (else the latest broadcast
    // at its port, else the latest query of all) until `now`.
    std::chrono::milliseconds SinceQuery(const Endpoint& from,
                                         Clock::time_point now = Clock::now()) const;

    // True once for each information query sent to `from`.
    bool TakeChallengeAnswer(const Endpoint& from);

    // Targets on record: those of the running and the previous pass.
    std::size_t Targets() const;

  private:
    // An entry's tag: the target's address and port in the low 48 bits, the
    // pass it was queried in (counted modulo 2^14: no entry is older than the
    // previous pass) above them, whether it is in use, and whether its
    // challenge is still to be answered. A free slot's tag is 0.
    static constexpr std::uint64_t kKeyBits = (std::uint64_t{1} << 48) - 1;
    static constexpr std::uint32_t kPassBits = (1u << 14) - 1;
    static constexpr std::uint64_t kUsed = std::uint64_t{1} << 62;
    static constexpr std::uint64_t kAnswerable = std::uint64_t{1} << 63;
    struct Sent {
        std::uint64_t tag = 0;
        Clock::rep at = 0;
        std::uint64_t Key() const { return tag & kKeyBits; }
        std::uint32_t Pass() const { return static_cast<std::uint32_t>(tag >> 48) & kPassBits; }
    };
    static std::uint64_t Key(const Endpoint& e) { return std::uint64_t{e.address} << 16 | e.port; }
    static std::uint64_t Tag(std::uint64_t key, std::uint32_t pass, bool answerable) {
        return key | std::uint64_t{pass & kPassBits} << 48 | kUsed | (answerable ? kAnswerable : 0);
    }
    // The target's entry; null when it has none. Under mutex_.
    const Sent* FindLocked(std::uint64_t key) const;
    // The target's entry, made free of any record when it had none. Under mutex_.
    Sent& PutLocked(std::uint64_t key);
    // Every entry placed again in a table of `slots` (a power of two).
    void RebuildLocked(std::size_t slots);
    std::size_t SlotLocked(std::uint64_t key) const;

    mutable std::mutex mutex_;
    // Open addressing by key, at most three quarters full: a scan of tens of
    // thousands of targets takes 16 bytes a slot and no allocation.
    std::vector<Sent> sent_;
    std::size_t count_ = 0;
    Clock::time_point latest_{};
    std::uint32_t pass_ = 0;
};

}  // namespace vistral
