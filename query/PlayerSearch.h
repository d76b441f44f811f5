#pragma once
// A player search: many servers asked for their players on a socket of its own,
// so the running scan is not disturbed. Each server is asked once, a bounded
// number at a time, each for a bounded time; only the servers being asked are
// heard, each answers once, and its challenges are answered a bounded number
// of times. The players whose names hold the searched text, case ignored in
// Latin and Cyrillic, are handed on as each reply comes, up to a bound in all
// and each name up to a bound in bytes: a LAN of hostile servers answering
// every search with full lists of long names cannot fill the memory.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "query/Details.h"
#include "query/SplitAssembler.h"
#include "query/UdpClient.h"
#include "query/Wakeup.h"

namespace vistral {

// The small letter of a Latin, Latin-1 or Cyrillic capital; any other
// character as it is.
char32_t FoldCase(char32_t c);
std::u32string FoldCase(std::u32string text);

// Whether a player's name (the bytes as kept) holds `needle` (UTF-8, or
// Windows-1251 where it is not valid UTF-8), case ignored. An empty needle
// matches every name.
bool NameMatches(std::string_view name, std::string_view needle);

// The most players a search hands on in all.
inline constexpr std::size_t kMostPlayersFound = 5000;
// The most bytes of a name handed on, its ellipsis included. Real names are
// at most 31 (GoldSrc) or 127 (Source) bytes; like a grid cell, a longer one
// shows its first characters and an ellipsis.
inline constexpr std::size_t kLongestPlayerName = 256;

// Receives what a search finds, on the search's thread.
class PlayerSearchSink {
  public:
    virtual ~PlayerSearchSink() = default;
    // A server's players reply, once per server: its players whose names match
    // (none, when none does, or once the search keeps no more), in the order
    // the details window lists them. A name longer than kLongestPlayerName
    // comes cut (Player::nameCut).
    virtual void ServerAnswered(const Endpoint& server, std::vector<Player> matching) = 0;
    // The search keeps no more players: a player that matched was left out.
    // Once, after the ServerAnswered of the reply it came in. A sink with
    // nowhere to say so may leave it.
    virtual void ResultsCut() {}
    // Every server has answered or had its time; not called after a stop.
    virtual void SearchFinished(std::size_t answered, std::size_t asked) = 0;
};

struct PlayerSearchLimits {
    std::size_t inFlight = 16;                    // servers asked and not yet done
    std::chrono::milliseconds perServer{2000};    // from its requests to its reply
    std::size_t mostPlayers = kMostPlayersFound;  // handed on in all
};

class PlayerSearch {
  public:
    using Clock = std::chrono::steady_clock;
    // One challenge answered for each probe sent: a server that answers every
    // request with a new challenge cannot keep us talking.
    static constexpr int kChallengesPerServer = 3;

    // `servers` in the order they are asked; a server named twice is asked once.
    PlayerSearch(std::vector<Endpoint> servers, std::string needle, PlayerSearchSink& sink,
                 PlayerSearchLimits limits = {});
    ~PlayerSearch();  // stops
    PlayerSearch(const PlayerSearch&) = delete;
    PlayerSearch& operator=(const PlayerSearch&) = delete;

    // Runs the search on a thread of its own; false when the socket could not be opened.
    bool Start();
    void Stop();  // requests the stop and joins; nothing more is handed on

    // The steps of the search's thread, callable directly by tests (from one
    // thread, and not while it runs).
    // Asks the next servers while fewer than the limit are waiting.
    void Launch(Clock::time_point now);
    // One datagram that came to the search's socket; the challenge it draws is
    // answered before it returns.
    void Handle(const ReceivedDatagram& datagram, Clock::time_point now);
    // Datagrams read together: their challenges are answered together after
    // the last of them, in one system call.
    void HandleBatch(std::span<const ReceivedDatagram> datagrams, Clock::time_point now,
                     const std::stop_token& stop = {});
    // Ends the servers whose time is up (a split reply that lost a part gives
    // what came before the gap). Then, once every server is done, tells the sink.
    void Expire(Clock::time_point now);
    // When the next server's time or a split reply's wait is up.
    std::optional<Clock::time_point> NextDeadline() const;

    bool Done() const { return next_ == servers_.size() && waiting_.empty(); }
    std::size_t Asked() const { return next_; }
    std::size_t Answered() const { return answered_; }
    std::size_t Found() const { return found_; }  // players handed on
    std::size_t Waiting() const { return waiting_.size(); }
    std::size_t Servers() const { return servers_.size(); }
    // The most servers that were waiting at once.
    std::size_t MostWaiting() const { return mostWaiting_; }
    const UdpClient& Udp() const { return udp_; }

  private:
    struct Pending {
        Endpoint server;
        Clock::time_point deadline;
        int challengesLeft = kChallengesPerServer;
        std::unique_ptr<SplitAssembler> split;  // made at its first split part
    };
    static std::uint64_t Key(const Endpoint& e) { return std::uint64_t{e.address} << 16 | e.port; }
    void Answer(Endpoint server, std::string_view players);
    void HandleOne(const ReceivedDatagram& datagram, Clock::time_point now);
    void SendChallengeAnswers();
    void Run(const std::stop_token& stop);

    std::vector<Endpoint> servers_;
    std::u32string needle_;  // folded
    PlayerSearchSink& sink_;
    PlayerSearchLimits limits_;
    UdpClient udp_;
    std::unordered_map<std::uint64_t, Pending> waiting_;
    // Challenge answers waiting to go out together: where, and the request.
    std::vector<std::pair<sockaddr_in, std::string>> answers_;
    std::vector<sockaddr_in> launched_;  // Launch's, kept for its room
    std::size_t next_ = 0;
    std::size_t answered_ = 0;
    std::size_t found_ = 0;
    bool cut_ = false;  // a player was left out: later replies are only counted
    std::size_t mostWaiting_ = 0;
    bool told_ = false;
    Wakeup stopWaiting_;
    std::jthread thread_;
};

}  // namespace vistral
