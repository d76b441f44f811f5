#pragma once
// Completes decoded rows with their ping and stores them in the found list.
// One echo request per host is in flight at a time; every row of that host
// waits for it. A row is stored when the echo comes back, with the measured
// time, or when its wait ends, with the time waited (about 400 ms). Without
// echo, the ping is the time since the latest information query to the server.

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "query/Pinger.h"
#include "query/QueryClock.h"
#include "query/ServerRow.h"
#include "query/StringList.h"
#include "query/UdpClient.h"

namespace vistral {

class RowPinger {
  public:
    static constexpr std::chrono::milliseconds kEchoWait{400};

    // `pinger` may be null: the process may not send echo requests.
    RowPinger(StringList& found, std::unique_ptr<Pinger> pinger, const QueryClock& clock);
    ~RowPinger();

    void Add(ServerFields fields, const Endpoint& sender);
    bool UsesEcho() const { return pinger_ != nullptr; }
    // True while no row waits for its echo.
    bool Idle() const;
    // When the latest row was stored; the epoch when none was.
    std::chrono::steady_clock::time_point LastStored() const;

  private:
    using Clock = std::chrono::steady_clock;
    struct Waiting {
        Clock::time_point sent;
        std::vector<ServerFields> rows;
    };
    // Rows taken out of waiting_: those of `replied`, and those whose wait is over.
    std::vector<Waiting> TakeDone(std::optional<in_addr_t> replied, Clock::time_point now);

    void Run(const std::stop_token& stop);
    void Complete(std::vector<ServerFields>& rows, std::chrono::milliseconds ping);

    StringList& found_;
    std::unique_ptr<Pinger> pinger_;
    const QueryClock& clock_;
    mutable std::mutex mutex_;
    std::unordered_map<in_addr_t, Waiting> waiting_;
    // Hosts in the order their echo went out, which is the order their waits end.
    std::deque<std::pair<in_addr_t, Clock::time_point>> deadlines_;
    std::size_t storing_ = 0;  // rows taken off the waiting list, not yet stored
    std::atomic<Clock::rep> lastStored_{0};
    std::jthread thread_;
};

}  // namespace vistral
