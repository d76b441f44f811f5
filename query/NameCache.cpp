#include "query/NameCache.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "query/ThreadName.h"

namespace vistral {

struct NameCache::State {
    struct Entry {
        std::string address;  // the last answer; empty when it failed or none came yet
        bool answered = false;
        bool pending = false;       // waiting for a thread, or being looked up
        Clock::time_point since;    // when the pending look-up was asked for
        Clock::time_point expires;  // when the answer gets old
        Clock::time_point used;     // the least recently used answer goes first
    };

    explicit State(Options o) : options(std::move(o)) {}

    // Under `mutex`: queues a look-up of `name` and makes sure a thread takes it.
    void Queue(const std::string& name, Entry& entry, std::shared_ptr<State> self);
    // Under `mutex`: room for one more name; false when every name kept is pending.
    bool MakeRoom();
    // A resolver thread: takes queued names until there are none.
    static void Work(const std::shared_ptr<State>& self);

    const Options options;
    std::mutex mutex;
    std::condition_variable_any answered;
    std::unordered_map<std::string, Entry> entries;
    std::deque<std::string> queue;
    std::size_t threads = 0;
    bool stopped = false;
};

void NameCache::State::Queue(const std::string& name, Entry& entry, std::shared_ptr<State> self) {
    entry.pending = true;
    entry.since = options.now();
    queue.push_back(name);
    if (threads >= std::max<std::size_t>(options.maxThreads, 1)) {
        return;  // a running thread takes it after its current name
    }
    try {
        // Detached: getaddrinfo cannot be interrupted, and nothing may wait for it.
        std::thread([self = std::move(self)] { Work(self); }).detach();
        ++threads;
    } catch (const std::system_error&) {
        // No thread to be had: the name stays unknown and is asked for again next time.
        queue.pop_back();
        entry.pending = false;
    }
}

bool NameCache::State::MakeRoom() {
    if (entries.size() < std::max<std::size_t>(options.maxEntries, 1)) {
        return true;
    }
    auto oldest = entries.end();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!it->second.pending &&
            (oldest == entries.end() || it->second.used < oldest->second.used)) {
            oldest = it;
        }
    }
    if (oldest == entries.end()) {
        return false;
    }
    entries.erase(oldest);
    return true;
}

void NameCache::State::Work(const std::shared_ptr<State>& self) {
    NameThisThread("vistral-names");
    std::unique_lock lock(self->mutex);
    while (!self->stopped && !self->queue.empty()) {
        const std::string name = std::move(self->queue.front());
        self->queue.pop_front();
        lock.unlock();
        std::string address;
        try {
            address = self->options.resolve(name);
        } catch (...) {
            // A look-up that throws did not resolve.
        }
        lock.lock();
        const auto found = self->entries.find(name);
        if (found != self->entries.end()) {
            State::Entry& entry = found->second;
            entry.answered = true;
            entry.pending = false;
            entry.expires = self->options.now() +
                            (address.empty() ? self->options.failedFor : self->options.resolvedFor);
            entry.address = std::move(address);
        }
        self->answered.notify_all();
    }
    --self->threads;
}

NameCache::NameCache() : NameCache(Options{}) {}

NameCache::NameCache(Options options) : state_(std::make_shared<State>(std::move(options))) {}

NameCache::~NameCache() {
    Stop();
}

std::string NameCache::Lookup(std::string_view host) {
    if (host.empty()) {
        return {};
    }
    if (std::string numeric = NumericHost(host); !numeric.empty()) {
        return numeric;
    }
    const std::lock_guard lock(state_->mutex);
    const Clock::time_point now = state_->options.now();
    std::string name(host);
    auto found = state_->entries.find(name);
    if (found == state_->entries.end()) {
        if (state_->stopped || !state_->MakeRoom()) {
            return {};
        }
        found = state_->entries.emplace(name, State::Entry{}).first;
    }
    State::Entry& entry = found->second;
    entry.used = now;
    if (!state_->stopped && !entry.pending && (!entry.answered || now >= entry.expires)) {
        state_->Queue(name, entry, state_);
    }
    return entry.address;
}

bool NameCache::Await(const std::vector<std::string>& hosts, std::chrono::milliseconds wait,
                      const std::stop_token& stop) {
    std::vector<std::string> names;
    for (const std::string& host : hosts) {
        if (Lookup(host).empty() && !host.empty()) {
            names.push_back(host);
        }
    }
    std::unique_lock lock(state_->mutex);
    bool allAnswered = false;
    const auto settled = [&] {
        allAnswered = true;
        bool waiting = false;
        const Clock::time_point now = state_->options.now();
        for (const std::string& name : names) {
            const auto found = state_->entries.find(name);
            if (found == state_->entries.end()) {
                allAnswered = false;
                continue;
            }
            const State::Entry& entry = found->second;
            if (entry.pending) {
                allAnswered = false;
                // A look-up that has run for `wait` already is not waited for again.
                waiting = waiting || now - entry.since < wait;
            } else if (!entry.answered) {
                allAnswered = false;
            }
        }
        return state_->stopped || !waiting;
    };
    state_->answered.wait_until(lock, stop, std::chrono::steady_clock::now() + wait, settled);
    settled();
    return allAnswered;
}

void NameCache::Stop() {
    const std::lock_guard lock(state_->mutex);
    state_->stopped = true;
    for (const std::string& name : state_->queue) {
        state_->entries.erase(name);
    }
    state_->queue.clear();
    state_->answered.notify_all();
}

std::size_t NameCache::Size() const {
    const std::lock_guard lock(state_->mutex);
    return state_->entries.size();
}

NameCache& HostNames() {
    static NameCache* const names = new NameCache();
    return *names;
}

std::string CachedHostAddress(std::string_view host) {
    return HostNames().Lookup(host);
}

}  // namespace vistral
