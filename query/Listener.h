#pragma once
// The one reader of the UDP socket. It turns every server information reply
// into a row (completed with its ping and stored by the row pinger), answers
// challenges, and hands players and rules replies of the server whose details
// were asked for to the details sink.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "query/Packets.h"
#include "query/QueryClock.h"
#include "query/RowPinger.h"
#include "query/SplitAssembler.h"
#include "query/UdpClient.h"

namespace vistral {

// Receives the details replies, on the listener's thread.
class DetailsSink {
  public:
    virtual ~DetailsSink() = default;
    virtual void PlayersReceived(std::string datagram) = 0;
    virtual void RulesReceived(std::string rulesText) = 0;
};

// The server of the most recent details request.
class DetailsTarget {
  public:
    void Set(const Endpoint& server) {
        const std::lock_guard lock(mutex_);
        server_ = server;
    }
    std::optional<Endpoint> Get() const {
        const std::lock_guard lock(mutex_);
        return server_;
    }

  private:
    mutable std::mutex mutex_;
    std::optional<Endpoint> server_;
};

class Listener {
  public:
    Listener(UdpClient& udp, RowPinger& rows, QueryClock& clock, const DetailsTarget& details,
             DetailsSink* sink);
    ~Listener();

    // Sees every datagram before it is handled, on the listener's thread. Set it
    // before Start.
    using Observer = std::function<void(const ReceivedDatagram&, ReplyKind)>;
    void SetObserver(Observer observer) { observer_ = std::move(observer); }

    void Start();
    void Stop();  // requests the stop and joins

    // One received datagram; the loop's body, callable directly by tests.
    void Handle(const ReceivedDatagram& datagram);

  private:
    void Run(const std::stop_token& stop);
    void AnswerChallenge(const ReceivedDatagram& datagram);
    bool FromDetailsServer(const Endpoint& sender) const;
    void DeliverSplit(std::optional<SplitAssembler::Reply> reply);

    UdpClient& udp_;
    RowPinger& rows_;
    QueryClock& clock_;
    const DetailsTarget& details_;
    DetailsSink* sink_;
    SplitAssembler split_;
    Observer observer_;
    std::jthread thread_;
};

}  // namespace vistral
