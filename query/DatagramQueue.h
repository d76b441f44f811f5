#pragma once
// Datagrams read from the socket, waiting to be handled. The reader only moves
// them here, so it drains the system's receive queue in a moment however long
// their handling takes: a burst of replies waits in this queue, which needs no
// privilege to be large, rather than overflowing the system's. It is bounded by
// bytes; a datagram that does not fit is dropped and counted.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <stop_token>
#include <vector>

#include "query/UdpClient.h"
#include "query/Wakeup.h"

namespace vistral {

class DatagramQueue {
  public:
    // A limit, not an allocation: the bytes of the datagrams waiting, each with
    // its bookkeeping.
    static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

    explicit DatagramQueue(std::size_t maxBytes = kMaxBytes) : maxBytes_(maxBytes) {}

    // Adds the datagrams that fit, in order; the others are dropped and counted.
    void Push(std::vector<ReceivedDatagram> datagrams);

    // The oldest batch waiting, as it was pushed (what fitted of it); waits at
    // most `wait` (no limit when empty) while nothing does, less when `stop` is
    // requested. The queue counts as busy until Handled.
    std::vector<ReceivedDatagram> Take(WaitLimit wait, const std::stop_token& stop);
    // The datagrams of the latest Take are handled.
    void Handled();

    // True while nothing waits and nothing taken is left to handle.
    bool Idle() const;
    std::size_t DroppedCount() const;

    // What a datagram counts against the bound.
    static std::size_t Cost(const ReceivedDatagram& datagram) {
        return sizeof datagram + datagram.bytes.capacity();
    }

  private:
    const std::size_t maxBytes_;
    mutable std::mutex mutex_;
    std::condition_variable_any ready_;
    std::deque<std::vector<ReceivedDatagram>> waiting_;
    std::size_t bytes_ = 0;          // waiting, and taken but not yet handled
    std::size_t handlingBytes_ = 0;  // taken but not yet handled
    std::size_t dropped_ = 0;
};

}  // namespace vistral
