#pragma once
// Host names looked up in the background and kept for a while, so that no
// refresh, scan pass or window handler ever waits on a name server: a name
// server that never answers would otherwise hold each of them for as long as
// the system's resolver tries.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "query/IPWork.h"

namespace vistral {

class NameCache {
  public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        // The blocking look-up, run on the cache's own threads.
        HostResolver resolve = ResolveHost;
        std::size_t maxEntries = 4096;
        std::size_t maxThreads = 4;
        std::chrono::seconds resolvedFor{300};
        // Shorter, so that a name server that comes back is asked again soon.
        std::chrono::seconds failedFor{30};
        std::function<Clock::time_point()> now = Clock::now;
    };

    NameCache();
    explicit NameCache(Options options);
    // Stops; never waits for a look-up in progress.
    ~NameCache();
    NameCache(const NameCache&) = delete;
    NameCache& operator=(const NameCache&) = delete;

    // The dotted address of `host` when it is known, else the empty text (not
    // known yet, or it did not resolve); never waits. A numeric address is read
    // at once. A name is looked up in the background when no look-up of it is
    // running and its answer is missing or old; an old address is still given
    // while it is looked up again.
    std::string Lookup(std::string_view host);

    // Looks up `hosts` as Lookup does, then waits until each has its answer or
    // has been looked up for `wait`, or until `stop`. True when all have answers.
    bool Await(const std::vector<std::string>& hosts, std::chrono::milliseconds wait,
               const std::stop_token& stop = {});

    // No look-up starts after this, and names waiting for a thread are dropped.
    // Look-ups in progress end on their own; nobody waits for them.
    void Stop();

    // Names kept, answered or not.
    std::size_t Size() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

// The program's cache, over ResolveHost. Never destroyed: a look-up may still
// be running while the process ends.
NameCache& HostNames();

// HostNames().Lookup, as a resolver that never waits.
std::string CachedHostAddress(std::string_view host);

}  // namespace vistral
