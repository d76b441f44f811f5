#pragma once
// The one reader of the UDP socket. One thread reads and does nothing else, so
// a burst of replies leaves the system's receive queue at once; another
// handles what was read, in order: it turns every server information reply
// into a row (completed with its ping and stored by the row pinger), answers
// challenges, and hands players and rules replies of the server whose details
// were asked for to the details sink.

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "query/DatagramQueue.h"
#include "query/Packets.h"
#include "query/QueryClock.h"
#include "query/RowPinger.h"
#include "query/SplitAssembler.h"
#include "query/UdpClient.h"
#include "query/Wakeup.h"

namespace vistral {

// A reply as it came: whole, or what arrived of a split reply before a part
// of it went missing or did not fit (given when its time is up).
enum class Completeness { Whole, Partial };

// Receives the details replies, on the listener's thread.
class DetailsSink {
  public:
    virtual ~DetailsSink() = default;
    virtual void PlayersReceived(std::string datagram, Completeness completeness) = 0;
    virtual void RulesReceived(std::string rulesText, Completeness completeness) = 0;
};

// The server of the most recent details request, and what of that request is
// left to answer.
class DetailsTarget {
  public:
    using Clock = std::chrono::steady_clock;
    // One challenge for each probe of a request: a server that answers every
    // request with a new challenge cannot keep us talking.
    static constexpr int kChallengesPerRequest = 3;
    // A request is over after this; its server's challenges are then ignored.
    static constexpr std::chrono::seconds kRequestLife{5};

    void Set(const Endpoint& server, Clock::time_point at = Clock::now()) {
        const std::lock_guard lock(mutex_);
        server_ = server;
        challengesLeft_ = kChallengesPerRequest;
        until_ = at + kRequestLife;
    }
    std::optional<Endpoint> Get() const {
        const std::lock_guard lock(mutex_);
        return server_;
    }
    // True when a challenge from `sender` is to be answered: it is the server of
    // a request not yet over that has challenges left. Takes one of them.
    bool TakeChallenge(const Endpoint& sender, Clock::time_point now) {
        const std::lock_guard lock(mutex_);
        if (server_ != sender || now >= until_ || challengesLeft_ <= 0) {
            return false;
        }
        --challengesLeft_;
        return true;
    }

  private:
    mutable std::mutex mutex_;
    std::optional<Endpoint> server_;
    int challengesLeft_ = 0;
    Clock::time_point until_{};
};

class Listener {
  public:
    Listener(UdpClient& udp, RowPinger& rows, QueryClock& clock, DetailsTarget& details,
             DetailsSink* sink);
    ~Listener();

    // How long the reader lets a burst of replies queue up after its first
    // datagram woke it: a reply is handled at most this much later.
    static constexpr std::chrono::milliseconds kGather{2};

    // Sees every datagram before it is handled, on the handling thread. Set it
    // before Start.
    using Observer = std::function<void(const ReceivedDatagram&, ReplyKind)>;
    void SetObserver(Observer observer) { observer_ = std::move(observer); }

    // Starts reading and handling; not when the socket is closed, where there
    // is nothing to read and a reading loop would only spin.
    void Start();
    bool Running() const { return reader_.joinable(); }
    void Stop();  // requests the stop and joins

    // True while every datagram read is handled.
    bool Idle() const { return queue_.Idle(); }
    // Datagrams read but dropped because too many waited to be handled.
    std::size_t DroppedCount() const { return queue_.DroppedCount(); }
    // Datagrams dropped because handling them failed, and reads or turns of
    // the loop that failed: none is expected, so each is counted, not hidden.
    std::size_t FailureCount() const { return failures_.load(); }

    // One received datagram, its answers sent before it returns; callable
    // directly by tests. A failure inside it drops that datagram and nothing else.
    void Handle(const ReceivedDatagram& datagram);
    // Datagrams read together, in order, as the loop handles them: the challenge
    // answers they draw go out together after the last of them, and so do the
    // echo requests of the rows they add. A failure handling one drops that one.
    void HandleBatch(std::span<const ReceivedDatagram> datagrams, const std::stop_token& stop = {});

  private:
    // A request that answers a challenge, waiting to go out with the others.
    struct Answer {
        sockaddr_in to;
        std::array<char, 32> bytes;
        std::uint8_t size;
    };
    void HandleOne(const ReceivedDatagram& datagram);
    void Queue(const Endpoint& to, std::string_view request);
    void SendQueued();
    void Read(const std::stop_token& stop);
    void Work(const std::stop_token& stop);
    void AnswerChallenge(const ReceivedDatagram& datagram, DetailsTarget::Clock::time_point now);
    bool FromDetailsServer(const Endpoint& sender) const;
    void DeliverSplit(std::optional<SplitAssembler::Reply> reply);

    UdpClient& udp_;
    RowPinger& rows_;
    QueryClock& clock_;
    DetailsTarget& details_;
    DetailsSink* sink_;
    SplitAssembler split_;
    Observer observer_;
    DatagramQueue queue_;
    std::vector<Answer> answers_;  // only the handling thread's
    std::vector<UdpClient::Outgoing> outgoing_;
    Wakeup stopReading_;
    std::atomic<std::size_t> failures_{0};
    std::jthread worker_;
    std::jthread reader_;
};

}  // namespace vistral
