/*
 * Keeps the times of recent wrong passwords per server, oldest first, and works out the wait from
 * them. Both public methods drop expired times under the mutex before using the rest.
 */
#include "query/RconFailureLimit.h"

namespace vistral {

RconFailureLimit::RconFailureLimit(Now now) : now_(std::move(now)) {}

RconFailureLimit& RconFailureLimit::Shared() {
    static RconFailureLimit limit;
    return limit;
}

void RconFailureLimit::Forget(std::deque<Clock::time_point>& times, Clock::time_point now) const {
    while (!times.empty() && now - times.front() >= kWindow) {
        times.pop_front();
    }
}

long long RconFailureLimit::SecondsToWait(const std::string& server) {
    const std::lock_guard lock(mutex_);
    const auto found = failures_.find(server);
    if (found == failures_.end()) {
        return 0;
    }
    const Clock::time_point now = now_();
    Forget(found->second, now);
    if (found->second.size() < static_cast<std::size_t>(kMostFailures)) {
        if (found->second.empty()) {
            // Drops the emptied entry so that the map does not keep servers whose failures have
            // all expired.
            failures_.erase(found);
        }
        return 0;
    }
    // Free again when the oldest failure of the window leaves it.
    const auto left = found->second.front() + kWindow - now;
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
    // Rounds up: 29500 ms gives 30499 / 1000 = 30 s.
    return (millis + 999) / 1000;
}

void RconFailureLimit::Failed(const std::string& server) {
    const std::lock_guard lock(mutex_);
    auto& times = failures_[server];
    const Clock::time_point now = now_();
    Forget(times, now);
    times.push_back(now);
    // Only the latest few matter; older ones leave the window first anyway.
    while (times.size() > static_cast<std::size_t>(kMostFailures)) {
        times.pop_front();
    }
}

}  // namespace vistral
