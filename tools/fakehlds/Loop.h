#pragma once
// One thread answering every server socket through epoll, until SIGTERM or
// SIGINT. The signals come through a descriptor, so a stop is never lost
// between two waits. Besides the query datagrams it serves the consoles: the
// Source ones' TCP connections and the endless output of both kinds.

#include <netinet/in.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "FakeServer.h"
#include "Network.h"
#include "Options.h"
#include "SourceConsole.h"

namespace fakehlds {

// Blocks SIGTERM, SIGINT and SIGUSR1 for the loop to receive them; call before
// the first socket is bound.
sigset_t BlockLoopSignals();

// The sockets of one server.
struct ServerSockets {
    FileDescriptor udp;
    FileDescriptor console;       // the Source console's TCP listener, when it has one
    FileDescriptor falseReplies;  // the rcon_reply_from socket, when it has one
};

class Loop {
  public:
    // sockets[i] belongs to servers[i]. Writes the stats file once with zeros.
    Loop(std::vector<FakeServer>& servers, const std::vector<ServerSockets>& sockets,
         const sigset_t& signals, const Options& options);

    // Empty when the loop is ready to run.
    const std::string& error() const { return error_; }

    // Returns after SIGTERM or SIGINT, having written the stats a last time.
    // SIGUSR1 writes them at once.
    void Run();

  private:
    struct Connection {
        FileDescriptor fd;
        std::size_t server = 0;
        SourceConsole console;
        std::string out;  // not yet written
        bool watchingWrites = false;
    };
    // Endless GoldSrc console output on its way to one client.
    struct Stream {
        std::size_t server = 0;
        sockaddr_in peer{};
        std::uint64_t sent = 0;
    };

    void Drain(std::size_t index);
    void Accept(std::size_t index);
    void ServeConnection(std::uint64_t id, std::uint32_t events);
    // Writes what the connection has; false when it is gone.
    bool Flush(std::uint64_t id, Connection& connection);
    void PushStreams();
    // True to keep running.
    bool TakeSignals();
    int Timeout() const;
    int StatsTimeout() const;
    void WriteStats();

    std::vector<FakeServer>& servers_;
    const std::vector<ServerSockets>& sockets_;
    const Options& options_;
    FileDescriptor epoll_;
    FileDescriptor signals_;
    std::string error_;
    std::vector<char> buffer_;  // one received datagram
    std::unordered_map<std::uint64_t, Connection> connections_;
    std::uint64_t nextConnection_ = 0;
    std::vector<Stream> streams_;
    bool statsPending_ = false;
    std::chrono::steady_clock::time_point statsWritten_;
};

}  // namespace fakehlds
