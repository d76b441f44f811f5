/*
 * Keeps the send time of information queries in a hash table with linear probing, keyed by address
 * and port. InfoQuerySent writes entries, the other public methods look them up, and BeginPass
 * drops old ones. A broadcast has its own entry, which stands in for hosts never queried directly.
 * Public methods take mutex_ and the Locked helpers rely on it being held.
 */
#include "query/QueryClock.h"

#include <algorithm>

namespace vistral {

// Gives the key's slot, or the free slot where it would go. The table must not be empty, its size
// must be a power of two for the mask, and a free slot must remain or the loop would not end.
std::size_t QueryClock::SlotLocked(std::uint64_t key) const {
    const std::size_t mask = sent_.size() - 1;
    std::uint64_t hash = key * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 32;
    std::size_t slot = hash & mask;
    while (sent_[slot].tag != 0 && sent_[slot].Key() != key) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

const QueryClock::Sent* QueryClock::FindLocked(std::uint64_t key) const {
    if (sent_.empty()) {
        return nullptr;
    }
    const Sent& entry = sent_[SlotLocked(key)];
    return entry.tag != 0 ? &entry : nullptr;
}

QueryClock::Sent& QueryClock::PutLocked(std::uint64_t key) {
    // With 16 slots, 12 entries fit (12 * 4 = 48); a thirteenth doubles the table. Growing moves
    // the entries, so pointers from FindLocked do not outlive this call.
    if ((count_ + 1) * 4 > sent_.size() * 3) {
        RebuildLocked(std::max<std::size_t>(16, sent_.size() * 2));
    }
    Sent& entry = sent_[SlotLocked(key)];
    if (entry.tag == 0) {
        entry.tag = Tag(key, pass_, true);
        ++count_;
    }
    return entry;
}

void QueryClock::RebuildLocked(std::size_t slots) {
    std::vector<Sent> old(slots);
    old.swap(sent_);
    for (const Sent& entry : old) {
        if (entry.tag != 0) {
            sent_[SlotLocked(entry.Key())] = entry;
        }
    }
}

void QueryClock::BeginPass() {
    const std::lock_guard lock(mutex_);
    ++pass_;
    // Bounds the record to two passes of targets; a reply to an older pass is
    // no longer taken.
    count_ = 0;
    for (Sent& entry : sent_) {
        // The masked difference survives the wrap: at pass 16384 an entry tagged 16383 gives 1 and
        // stays, one tagged 16382 gives 2 and goes.
        if (entry.tag != 0 && ((pass_ - entry.Pass()) & kPassBits) >= 2) {
            entry = Sent{};
        }
        count_ += entry.tag != 0;
    }
    // Placed again: the entries left must be found without the gaps.
    std::size_t slots = 16;
    // The smallest table that keeps the load bound, so it can shrink after a large pass.
    while ((count_ + 1) * 4 > slots * 3) {
        slots *= 2;
    }
    RebuildLocked(sent_.empty() ? 0 : slots);
}

void QueryClock::InfoQuerySent(const Endpoint& to, Clock::time_point at) {
    const std::lock_guard lock(mutex_);
    Sent& entry = PutLocked(Key(to));
    // PutLocked leaves an existing entry's tag alone, so it is rewritten here to renew the pass
    // and allow one more challenge answer.
    entry.tag = Tag(Key(to), pass_, true);
    entry.at = at.time_since_epoch().count();
    latest_ = std::max(latest_, at);
}

bool QueryClock::Queried(const Endpoint& from) const {
    const std::lock_guard lock(mutex_);
    return FindLocked(Key(from)) != nullptr ||
           FindLocked(Key(Endpoint{INADDR_BROADCAST, from.port})) != nullptr;
}

std::chrono::milliseconds QueryClock::SinceQuery(const Endpoint& from,
                                                 Clock::time_point now) const {
    const std::lock_guard lock(mutex_);
    Clock::time_point at = latest_;
    if (const Sent* exact = FindLocked(Key(from))) {
        at = Clock::time_point(Clock::duration(exact->at));
    } else if (const Sent* broadcast = FindLocked(Key(Endpoint{INADDR_BROADCAST, from.port}))) {
        at = Clock::time_point(Clock::duration(broadcast->at));
    }
    // A `now` taken before the query was recorded gives zero, not a negative time.
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(now - at));
}

bool QueryClock::TakeChallengeAnswer(const Endpoint& from) {
    const std::lock_guard lock(mutex_);
    const Sent* found = FindLocked(Key(from));
    // A server that answered a broadcast: once for each broadcast at its port
    // sent after the latest query sent to it directly.
    const Sent* broadcast = FindLocked(Key(Endpoint{INADDR_BROADCAST, from.port}));
    if (broadcast != nullptr && (found == nullptr || found->at < broadcast->at)) {
        const Sent copy = *broadcast;  // the table may grow under it
        Sent& entry = PutLocked(Key(from));
        // Stored as already answered with the broadcast's own time, so the next challenge finds
        // equal times, skips this branch and is refused.
        entry.tag = Tag(Key(from), copy.Pass(), false);
        entry.at = copy.at;
        return true;
    }
    if (found == nullptr || (found->tag & kAnswerable) == 0) {
        return false;
    }
    sent_[SlotLocked(Key(from))].tag &= ~kAnswerable;
    return true;
}

std::size_t QueryClock::Targets() const {
    const std::lock_guard lock(mutex_);
    return count_;
}

}  // namespace vistral
