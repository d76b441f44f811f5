#pragma once
// Completes decoded rows with their ping and stores them in the found list.
// One echo request per host is in flight at a time; every row of that host
// waits for it. Requests are gathered as rows come and sent together by the
// loop's thread, within kEchoGather of the first or as soon as they are due; a
// row's time is measured from when its request went out. A row is stored when
// the echo comes back, with the measured time, or when its wait ends, with the
// time waited (about 400 ms). Without echo, and for a row that finds no room to
// wait, the ping is the time since the latest information query to the server.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "query/Packets.h"
#include "query/Pinger.h"
#include "query/QueryClock.h"
#include "query/ServerRow.h"
#include "query/StringList.h"
#include "query/UdpClient.h"
#include "query/Wakeup.h"

namespace vistral {

class RowPinger {
  public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    // Sees every row as it is stored (the row as the found list keeps it), with
    // the kind of reply it came from, on the storing thread.
    using StoredObserver = std::function<void(std::string_view row, ReplyKind)>;

    static constexpr std::chrono::milliseconds kEchoWait{400};
    // Rows waiting for their echo at most: as many as the hosts the query clock
    // has on record, and never fewer than this. A row comes only from a queried
    // host or one answering a broadcast, one row per sender, so every queried
    // server's row has room, while answers to a broadcast from ever new hosts
    // cannot grow the queue without bound: a row beyond it is stored at once,
    // with the time since its query.
    static constexpr std::size_t kMaxWaiting = 4096;
    // Gathered echo requests go out at most this long after the first of them,
    // or at the loop's next turn when this many are gathered.
    static constexpr std::chrono::milliseconds kEchoGather{2};
    static constexpr std::size_t kEchoBatch = 64;

    // `pinger` may be null: the process may not send echo requests. `now` is
    // the clock the waits are measured on. Without `ownThread` nothing runs by
    // itself: the owner turns the loop with Turn.
    RowPinger(StringList& found, std::unique_ptr<Pinger> pinger, const QueryClock& clock,
              Now now = Clock::now, bool ownThread = true);
    ~RowPinger();
    RowPinger(const RowPinger&) = delete;
    RowPinger& operator=(const RowPinger&) = delete;

    // Set before the first row is added.
    void SetStoredObserver(StoredObserver observer) { stored_ = std::move(observer); }

    void Add(ServerFields fields, const Endpoint& sender, ReplyKind kind = ReplyKind::Unknown);
    bool UsesEcho() const { return pinger_ != nullptr; }
    // True while no row waits for its echo.
    bool Idle() const;
    // Rows waiting for their echo now.
    std::size_t WaitingRows() const;
    // When the latest row was stored; the epoch when none was.
    Clock::time_point LastStored() const;
    // Hosts whose rows were dropped because storing them failed, and turns of
    // the loop that failed: none is expected, so each is counted, not hidden.
    std::size_t FailureCount() const { return failures_.load(); }

    // One turn of the loop: waits at most `wait` (no limit when empty; less
    // when a row's wait ends sooner, or gathered requests are due to go out)
    // for echo replies, sends the gathered requests when due, then stores the
    // rows whose echo came or whose wait is over. Rows not yet stored when
    // `stop` is requested are dropped.
    void Turn(WaitLimit wait, const std::stop_token& stop = {});

    // Sends the echo requests gathered so far, without waiting for their time.
    void SendGathered();
    // Has the loop send them at its next turn, without waiting for their time,
    // so that the caller's thread spends nothing on them.
    void SendGatheredSoon();

    // Stops the thread and joins it; rows still waiting are never stored.
    void Stop();

  private:
    // A row waiting for its echo is held as it will be stored, one string, its
    // ping filled in when the wait ends: a waiting host costs a few hundred
    // bytes, not a string for each field.
    struct Row {
        ServerRow row;
        ReplyKind kind;
    };
    struct Waiting {
        // When its echo request went out; empty while it is gathered.
        std::optional<Clock::time_point> sent;
        std::vector<Row> rows;
    };
    // Puts the row among those waiting for their echo, gathering an echo
    // request when it is the host's first; false when there is no room for it.
    bool Wait(ServerRow& row, const Endpoint& sender, ReplyKind kind);
    // A host and when its echo request went out.
    using Deadline = std::pair<in_addr_t, Clock::time_point>;
    // The gathered requests go out at the loop's next turn; under mutex_.
    void DueNowLocked();
    // Takes the gathered requests off, marking them sent `now`; under mutex_.
    std::vector<in_addr_t> TakeGatheredLocked(Clock::time_point now);
    // Whether the host still waits for the echo sent then; under mutex_.
    bool StillWaitingLocked(const Deadline& deadline) const;
    // Rows taken out of waiting_: those of hosts that replied, and those whose
    // wait is over.
    std::vector<Waiting> TakeDone(const std::vector<in_addr_t>& replied, Clock::time_point now);

    void Run(const std::stop_token& stop);
    void Complete(std::span<Row> rows, std::chrono::milliseconds ping, const std::stop_token& stop);

    StringList& found_;
    std::unique_ptr<Pinger> pinger_;
    const QueryClock& clock_;
    Now now_;
    StoredObserver stored_;
    mutable std::mutex mutex_;
    std::unordered_map<in_addr_t, Waiting> waiting_;
    std::size_t waitingRows_ = 0;
    // Hosts in the order their echo went out, which is the order their waits end.
    std::deque<Deadline> deadlines_;
    // Hosts whose echo request is yet to go out, and when the first came.
    std::vector<in_addr_t> gathered_;
    Clock::time_point gatheredSince_;
    bool dueNow_ = false;             // the gathered requests are not to wait for their time
    std::vector<in_addr_t> replies_;  // the loop's own, kept for its capacity
    std::size_t storing_ = 0;         // rows taken off the waiting list, not yet stored
    std::atomic<Clock::rep> lastStored_{0};
    std::atomic<std::size_t> failures_{0};
    // Ends the wait for an echo reply: at the stop, and when a request is
    // gathered while none was, as its time to go out is then the soonest.
    Wakeup wakeup_;
    std::jthread thread_;
};

}  // namespace vistral
