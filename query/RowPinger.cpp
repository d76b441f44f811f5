#include "RowPinger.h"

#include <algorithm>

namespace vistral {
namespace {

constexpr std::chrono::milliseconds kIdlePoll{100};

}  // namespace

RowPinger::RowPinger(StringList& found, std::unique_ptr<Pinger> pinger, const QueryClock& clock)
    : found_(found), pinger_(std::move(pinger)), clock_(clock) {
    if (pinger_) {
        thread_ = std::jthread([this](const std::stop_token& stop) { Run(stop); });
    }
}

RowPinger::~RowPinger() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

void RowPinger::Add(ServerFields fields, const Endpoint& sender) {
    if (!pinger_) {
        std::vector<ServerFields> rows{std::move(fields)};
        Complete(rows, clock_.SinceQuery(sender));
        return;
    }
    const std::lock_guard lock(mutex_);
    auto [entry, added] = waiting_.try_emplace(sender.address);
    entry->second.rows.push_back(std::move(fields));
    if (added) {
        entry->second.sent = Clock::now();
        pinger_->SendEcho(sender.address);  // unanswered, it simply runs out its wait
    }
}

void RowPinger::Complete(std::vector<ServerFields>& rows, std::chrono::milliseconds ping) {
    for (ServerFields& row : rows) {
        row[Field::Ping] = std::to_string(ping.count());
        StoreServerRow(found_, JoinServerRow(row));
    }
    lastStored_ = Clock::now().time_since_epoch().count();
}

bool RowPinger::Idle() const {
    const std::lock_guard lock(mutex_);
    return waiting_.empty();
}

std::chrono::steady_clock::time_point RowPinger::LastStored() const {
    return Clock::time_point(Clock::duration(lastStored_.load()));
}

void RowPinger::Run(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
        std::chrono::milliseconds wait = kIdlePoll;
        {
            const std::lock_guard lock(mutex_);
            const auto now = Clock::now();
            for (const auto& [address, entry] : waiting_) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    entry.sent + kEchoWait - now);
                wait = std::clamp(left, std::chrono::milliseconds(0), wait);
            }
        }
        const auto reply = pinger_->ReceiveReply(wait);
        const auto now = Clock::now();
        std::vector<std::pair<std::vector<ServerFields>, std::chrono::milliseconds>> done;
        {
            const std::lock_guard lock(mutex_);
            for (auto it = waiting_.begin(); it != waiting_.end();) {
                const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - it->second.sent);
                if ((reply && *reply == it->first) || waited >= kEchoWait) {
                    done.emplace_back(std::move(it->second.rows), waited);
                    it = waiting_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto& [rows, ping] : done) {
            Complete(rows, ping);
        }
    }
}

}  // namespace vistral
