/*
 * Parks server rows by sender address while that host is pinged, then writes the measured time
 * into each row and stores it. Add queues a row through Wait or, failing that, completes it on the
 * caller's thread. Turn, repeated by Run or called by the owner, sends gathered requests, collects
 * replies and passes finished hosts to Complete. mutex_ guards the queues and counts both sides
 * share, and is released while requests are sent, replies awaited and rows stored.
 */
#include "query/RowPinger.h"

#include <algorithm>

#include "query/ThreadName.h"

namespace vistral {

RowPinger::RowPinger(StringList& found, std::unique_ptr<Pinger> pinger, const QueryClock& clock,
                     Now now, bool ownThread)
    : found_(found), pinger_(std::move(pinger)), clock_(clock), now_(std::move(now)) {
    if (pinger_ && ownThread) {
        // Started in the body, once every member the loop reads has been initialized.
        thread_ = std::jthread([this](const std::stop_token& stop) { Run(stop); });
    }
}

RowPinger::~RowPinger() {
    Stop();
}

void RowPinger::Stop() {
    if (thread_.joinable()) {
        thread_.request_stop();
        // Signalled after the stop request: the loop may be waiting with no limit, and on waking
        // must find the stop already set, or it would wait again and the join would hang.
        wakeup_.Signal();
        thread_.join();
    }
}

void RowPinger::Add(ServerFields fields, const Endpoint& sender, ReplyKind kind) {
    ServerRow joined = JoinServerRow(fields);
    if (pinger_ && Wait(joined, sender, kind)) {
        return;
    }
    Row row{std::move(joined), kind};
    // The default stop token never reports a stop, so this row is stored even after Stop.
    Complete(std::span(&row, 1), clock_.SinceQuery(sender, now_()), {});
}

bool RowPinger::Wait(ServerRow& joined, const Endpoint& sender, ReplyKind kind) {
    const std::size_t room = std::max(kMaxWaiting, clock_.Targets());
    std::vector<in_addr_t> batch;
    {
        const std::lock_guard lock(mutex_);
        auto [entry, added] = waiting_.try_emplace(sender.address);
        std::vector<Row>& rows = entry->second.rows;
        // A later reply of the same server replaces its waiting row, as it would
        // replace the stored one, and keeps its bots count the same way.
        const auto same = std::find_if(rows.begin(), rows.end(), [&](const Row& row) {
            return RowKey(row.row) == RowKey(joined);
        });
        // Checked before the room limit: a replacement adds no row, so it is accepted even when
        // the queue is full.
        if (same != rows.end()) {
            KeepBotsCount(same->row, joined);
            *same = Row{std::move(joined), kind};
            return true;
        }
        if (waitingRows_ >= room) {
            // An entry made just above has no rows and no gathered request; left behind, it would
            // never be taken off and Idle would stay false. `joined` is not moved from on this
            // path, so Add can still store it.
            if (added) {
                waiting_.erase(entry);
            }
            return false;
        }
        rows.push_back(Row{std::move(joined), kind});
        ++waitingRows_;
        // The host's request is already gathered or in flight, and this row shares its reply and
        // its measured time.
        if (!added) {
            return true;
        }
        const bool first = gathered_.empty();
        if (first) {
            gatheredSince_ = now_();
        }
        gathered_.push_back(sender.address);
        if (gathered_.size() >= kEchoBatch) {
            DueNowLocked();
        } else if (first) {
            // The loop may be waiting with no limit, or a longer one.
            wakeup_.Signal();
        }
    }
    return true;
}

bool RowPinger::StillWaitingLocked(const Deadline& deadline) const {
    const auto found = waiting_.find(deadline.first);
    // An unset `sent` equals no time, so a host asked anew but not yet sent to does not match its
    // old deadline.
    return found != waiting_.end() && found->second.sent == deadline.second;
}

std::vector<in_addr_t> RowPinger::TakeGatheredLocked(Clock::time_point now) {
    std::vector<in_addr_t> batch = std::move(gathered_);
    gathered_.clear();
    dueNow_ = false;
    for (const in_addr_t host : batch) {
        if (const auto found = waiting_.find(host); found != waiting_.end()) {
            found->second.sent = now;
            deadlines_.emplace_back(host, now);
        }
    }
    return batch;
}

void RowPinger::DueNowLocked() {
    // One signal is enough per batch; TakeGatheredLocked clears the flag for the next.
    if (!dueNow_) {
        dueNow_ = true;
        wakeup_.Signal();
    }
}

void RowPinger::SendGatheredSoon() {
    const std::lock_guard lock(mutex_);
    // With nothing gathered the flag must stay clear, or the next row's request would skip its
    // gathering time.
    if (!gathered_.empty()) {
        DueNowLocked();
    }
}

void RowPinger::SendGathered() {
    std::vector<in_addr_t> batch;
    {
        const std::lock_guard lock(mutex_);
        batch = TakeGatheredLocked(now_());
    }
    // Sent outside the lock so that Add is not held up by the socket; the send times were set
    // beforehand, ready for a quick reply.
    if (!batch.empty()) {
        pinger_->SendEchoes(batch);
    }
}

void RowPinger::Complete(std::span<Row> rows, std::chrono::milliseconds ping,
                         const std::stop_token& stop) {
    for (Row& row : rows) {
        if (stop.stop_requested()) {
            return;
        }
        SetRowField(row.row, Field::Ping, std::to_string(ping.count()));
        // The observer comes first, because the row is moved from when stored.
        if (stored_) {
            stored_(row.row, row.kind);
        }
        StoreServerRow(found_, std::move(row.row));
    }
    lastStored_ = Clock::now().time_since_epoch().count();
}

bool RowPinger::Idle() const {
    const std::lock_guard lock(mutex_);
    // Rows in the middle of being stored have left waiting_, so storing_ has to be zero too.
    return waiting_.empty() && storing_ == 0;
}

std::size_t RowPinger::WaitingRows() const {
    const std::lock_guard lock(mutex_);
    return waitingRows_;
}

RowPinger::Clock::time_point RowPinger::LastStored() const {
    return Clock::time_point(Clock::duration(lastStored_.load()));
}

std::vector<RowPinger::Waiting> RowPinger::TakeDone(const std::vector<in_addr_t>& replied,
                                                    Clock::time_point now) {
    std::vector<Waiting> done;
    const std::lock_guard lock(mutex_);
    for (const in_addr_t host : replied) {
        // A host whose request is yet to go out is answering an older one.
        if (const auto found = waiting_.find(host); found != waiting_.end() && found->second.sent) {
            done.push_back(std::move(found->second));
            waiting_.erase(found);
        }
    }
    // Oldest first, so the walk ends at the first wait not yet over: a request sent at 1000 ms is
    // taken from 1400 ms on.
    while (!deadlines_.empty() && now - deadlines_.front().second >= kEchoWait) {
        const auto [address, sent] = deadlines_.front();
        deadlines_.pop_front();
        // The host may have answered already, and been asked again since.
        if (StillWaitingLocked({address, sent})) {
            const auto found = waiting_.find(address);
            done.push_back(std::move(found->second));
            waiting_.erase(found);
        }
    }
    for (const Waiting& entry : done) {
        waitingRows_ -= entry.rows.size();
    }
    // Counts hosts, not rows: one host with three rows lowers waitingRows_ by 3 and raises this by
    // 1. Changed under the same lock as the removal, so Idle sees no gap between.
    storing_ += done.size();
    return done;
}

void RowPinger::Turn(WaitLimit wait, const std::stop_token& stop) {
    if (!pinger_) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        const auto now = now_();
        const auto until = [&](Clock::time_point at) {
            // Rounded up, since 0.3 ms cut to 0 would have the loop spin until the time came; a
            // time already past gives 0.
            const auto left = std::max(std::chrono::ceil<std::chrono::milliseconds>(at - now),
                                       std::chrono::milliseconds(0));
            wait = wait ? std::min(left, *wait) : left;
        };
        if (!gathered_.empty()) {
            until(dueNow_ ? now : gatheredSince_ + kEchoGather);
        }
        // The deadlines of hosts that have answered are nothing to wake for.
        while (!deadlines_.empty() && !StillWaitingLocked(deadlines_.front())) {
            deadlines_.pop_front();
        }
        if (!deadlines_.empty()) {
            until(deadlines_.front().second + kEchoWait);
        }
    }
    replies_.clear();
    pinger_->ReceiveReplies(wait, &wakeup_, replies_);
    // Read once after the wait, so that all hosts finished in this turn are measured to the same
    // moment.
    const auto now = now_();
    std::vector<in_addr_t> batch;
    {
        const std::lock_guard lock(mutex_);
        if (!gathered_.empty() && (dueNow_ || now - gatheredSince_ >= kEchoGather)) {
            batch = TakeGatheredLocked(now);
        }
    }
    if (!batch.empty()) {
        pinger_->SendEchoes(batch);
    }
    std::vector<Waiting> done = TakeDone(replies_, now);
    for (Waiting& entry : done) {
        // One host's rows are one unit of work: a failure drops them alone.
        try {
            Complete(entry.rows,
                     std::chrono::duration_cast<std::chrono::milliseconds>(now - *entry.sent),
                     stop);
        } catch (...) {
            ++failures_;
        }
    }
    // Lowered only after every entry has been tried, failed ones included, so Idle can become true
    // again.
    if (!done.empty()) {
        const std::lock_guard lock(mutex_);
        storing_ -= done.size();
    }
}

void RowPinger::Run(const std::stop_token& stop) {
    NameThisThread("vistral-ping");
    while (!stop.stop_requested()) {
        // An exception leaving the thread's function would terminate the process; here it costs
        // one turn.
        try {
            // With no row waiting only an echo reply, a row or the stop wakes it.
            Turn(std::nullopt, stop);
        } catch (...) {
            ++failures_;
        }
    }
}

}  // namespace vistral
