#pragma once
// When the latest information query went to each target of the running and the
// previous pass. It gives a reply's ping when echo requests cannot be sent, it
// tells whether an information reply answers a query of ours, and it lets a
// server's challenge to an information query be answered once per query, never
// in a loop.

#include <chrono>
#include <mutex>
#include <unordered_map>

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
    struct Sent {
        Clock::time_point at;
        bool challengeAnswerable = true;
        std::uint64_t pass = 0;
    };
    static std::uint64_t Key(const Endpoint& e) { return std::uint64_t{e.address} << 16 | e.port; }

    mutable std::mutex mutex_;
    std::unordered_map<std::uint64_t, Sent> sent_;
    Clock::time_point latest_{};
    std::uint64_t pass_ = 0;
};

}  // namespace vistral
