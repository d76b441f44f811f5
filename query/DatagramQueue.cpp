#include "query/DatagramQueue.h"

namespace vistral {

void DatagramQueue::Push(std::vector<ReceivedDatagram> datagrams) {
    if (datagrams.empty()) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        // The batch is kept as it came: a backlog costs no vector grown (and
        // copied) to hold it all, only the batches' own room.
        std::size_t kept = 0;
        for (ReceivedDatagram& datagram : datagrams) {
            const std::size_t cost = Cost(datagram);
            if (bytes_ + cost > maxBytes_) {
                ++dropped_;
                continue;
            }
            bytes_ += cost;
            if (&datagrams[kept++] != &datagram) {
                datagrams[kept - 1] = std::move(datagram);
            }
        }
        datagrams.resize(kept);
        if (kept == 0) {
            return;
        }
        waiting_.push_back(std::move(datagrams));
    }
    ready_.notify_one();
}

std::vector<ReceivedDatagram> DatagramQueue::Take(WaitLimit wait, const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    const auto arrived = [this] { return !waiting_.empty(); };
    if (wait) {
        ready_.wait_for(lock, stop, *wait, arrived);
    } else {
        ready_.wait(lock, stop, arrived);
    }
    std::vector<ReceivedDatagram> taken;
    if (waiting_.empty()) {
        return taken;
    }
    taken = std::move(waiting_.front());
    waiting_.pop_front();
    // Taken datagrams count against the bound until they are handled.
    handlingBytes_ = 0;
    for (const ReceivedDatagram& datagram : taken) {
        handlingBytes_ += Cost(datagram);
    }
    return taken;
}

void DatagramQueue::Handled() {
    const std::lock_guard lock(mutex_);
    bytes_ -= handlingBytes_;
    handlingBytes_ = 0;
}

bool DatagramQueue::Idle() const {
    const std::lock_guard lock(mutex_);
    return bytes_ == 0;
}

std::size_t DatagramQueue::DroppedCount() const {
    const std::lock_guard lock(mutex_);
    return dropped_;
}

}  // namespace vistral
