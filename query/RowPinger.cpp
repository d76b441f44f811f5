#include "query/RowPinger.h"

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
        deadlines_.emplace_back(sender.address, entry->second.sent);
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
    return waiting_.empty() && storing_ == 0;
}

std::chrono::steady_clock::time_point RowPinger::LastStored() const {
    return Clock::time_point(Clock::duration(lastStored_.load()));
}

std::vector<RowPinger::Waiting> RowPinger::TakeDone(std::optional<in_addr_t> replied,
                                                    Clock::time_point now) {
    std::vector<Waiting> done;
    const std::lock_guard lock(mutex_);
    if (replied) {
        if (const auto found = waiting_.find(*replied); found != waiting_.end()) {
            done.push_back(std::move(found->second));
            waiting_.erase(found);
        }
    }
    while (!deadlines_.empty() && now - deadlines_.front().second >= kEchoWait) {
        const auto [address, sent] = deadlines_.front();
        deadlines_.pop_front();
        // The host may have answered already, and been asked again since.
        if (const auto found = waiting_.find(address);
            found != waiting_.end() && found->second.sent == sent) {
            done.push_back(std::move(found->second));
            waiting_.erase(found);
        }
    }
    storing_ += done.size();
    return done;
}

void RowPinger::Run(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
        std::chrono::milliseconds wait = kIdlePoll;
        {
            const std::lock_guard lock(mutex_);
            if (!deadlines_.empty()) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                    deadlines_.front().second + kEchoWait - Clock::now());
                wait = std::clamp(left, std::chrono::milliseconds(0), wait);
            }
        }
        const auto reply = pinger_->ReceiveReply(wait);
        const auto now = Clock::now();
        std::vector<Waiting> done = TakeDone(reply, now);
        for (Waiting& entry : done) {
            Complete(entry.rows,
                     std::chrono::duration_cast<std::chrono::milliseconds>(now - entry.sent));
        }
        if (!done.empty()) {
            const std::lock_guard lock(mutex_);
            storing_ -= done.size();
        }
    }
}

}  // namespace vistral
