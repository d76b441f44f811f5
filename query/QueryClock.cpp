#include "query/QueryClock.h"

namespace vistral {

void QueryClock::BeginPass() {
    const std::lock_guard lock(mutex_);
    ++pass_;
    // Bounds the record to two passes of targets; a reply to an older pass is
    // no longer taken.
    std::erase_if(sent_, [&](const auto& entry) { return entry.second.pass + 1 < pass_; });
}

void QueryClock::InfoQuerySent(const Endpoint& to, Clock::time_point at) {
    const std::lock_guard lock(mutex_);
    sent_[Key(to)] = Sent{at, true, pass_};
    latest_ = std::max(latest_, at);
}

bool QueryClock::Queried(const Endpoint& from) const {
    const std::lock_guard lock(mutex_);
    return sent_.contains(Key(from)) || sent_.contains(Key(Endpoint{INADDR_BROADCAST, from.port}));
}

std::chrono::milliseconds QueryClock::SinceQuery(const Endpoint& from,
                                                 Clock::time_point now) const {
    const std::lock_guard lock(mutex_);
    Clock::time_point at = latest_;
    if (const auto exact = sent_.find(Key(from)); exact != sent_.end()) {
        at = exact->second.at;
    } else if (const auto broadcast = sent_.find(Key(Endpoint{INADDR_BROADCAST, from.port}));
               broadcast != sent_.end()) {
        at = broadcast->second.at;
    }
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(now - at));
}

bool QueryClock::TakeChallengeAnswer(const Endpoint& from) {
    const std::lock_guard lock(mutex_);
    const auto found = sent_.find(Key(from));
    // A server that answered a broadcast: once for each broadcast at its port
    // sent after the latest query sent to it directly.
    const auto broadcast = sent_.find(Key(Endpoint{INADDR_BROADCAST, from.port}));
    if (broadcast != sent_.end() &&
        (found == sent_.end() || found->second.at < broadcast->second.at)) {
        sent_[Key(from)] = Sent{broadcast->second.at, false, broadcast->second.pass};
        return true;
    }
    if (found == sent_.end() || !found->second.challengeAnswerable) {
        return false;
    }
    found->second.challengeAnswerable = false;
    return true;
}

std::size_t QueryClock::Targets() const {
    const std::lock_guard lock(mutex_);
    return sent_.size();
}

}  // namespace vistral
