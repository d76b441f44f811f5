#pragma once
// What the scan and details commands share: the engine with its listener, and
// the measurements --stats prints.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "query/QueryEngine.h"

namespace vistral::cli {

// The engine cannot run: its socket did not open.
class EngineError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class EngineRun {
  public:
    using Clock = std::chrono::steady_clock;

    explicit EngineRun(DetailsSink* sink = nullptr,
                       QueryEngine::Echo echo = QueryEngine::Echo::IfAllowed);
    ~EngineRun();

    QueryEngine& Engine() { return engine_; }
    StringList& Found() { return found_; }

    // Marks the start the times are counted from, and starts the listener.
    // Throws EngineError when the engine's socket did not open.
    void Start();
    // Waits `wait` for replies, then for those read to be handled and for the
    // rows still waiting for an echo (a flood that never lets up ends it after
    // `wait` more and the echo's wait twice).
    void Collect(std::chrono::milliseconds wait);
    void Stop();

    // The reply type ("I", "m" or "i") of the reply the row stored under each
    // address (as the row keeps it: RowKey) was built from; "unknown" for none.
    std::string_view TypeOf(std::string_view address) const;

    // {"sent":…,"received":…,"rows":…,"first_reply_ms":…,"last_row_ms":…,"dropped":…}
    std::string StatsJson(std::size_t rows) const;

  private:
    void Observe(const ReceivedDatagram& datagram, ReplyKind kind);
    void Stored(std::string_view row, ReplyKind kind);
    long long MsSinceStart(Clock::time_point at) const;

    StringList found_;
    QueryEngine engine_;
    Clock::time_point start_;
    std::atomic<std::size_t> received_{0};
    std::atomic<Clock::rep> firstReply_{0};
    mutable std::mutex typesMutex_;
    // Each stored row's address read as a number (address << 16 | port) with
    // its reply type above it, in the order stored: eight bytes a row, no second
    // copy of each address. Put in order by address at the first look-up, the
    // latest of an address kept.
    mutable std::vector<std::uint64_t> types_;
    mutable std::size_t typesInOrder_ = 0;
};

}  // namespace vistral::cli
