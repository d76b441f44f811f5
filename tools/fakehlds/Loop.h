#pragma once
// One thread answering every server socket through epoll, until SIGTERM or
// SIGINT. The signals come through a descriptor, so a stop is never lost
// between two waits.

#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "FakeServer.h"
#include "Network.h"
#include "Options.h"

namespace fakehlds {

// Blocks SIGTERM, SIGINT and SIGUSR1 for the loop to receive them; call before
// the first socket is bound.
sigset_t BlockLoopSignals();

class Loop {
  public:
    // sockets[i] belongs to servers[i]. Writes the stats file once with zeros.
    Loop(std::vector<FakeServer>& servers, const std::vector<FileDescriptor>& sockets,
         const sigset_t& signals, const Options& options);

    // Empty when the loop is ready to run.
    const std::string& error() const { return error_; }

    // Returns after SIGTERM or SIGINT, having written the stats a last time.
    // SIGUSR1 writes them at once.
    void Run();

  private:
    void Drain(std::size_t index);
    // True to keep running.
    bool TakeSignals();
    int StatsTimeout() const;
    void WriteStats();

    std::vector<FakeServer>& servers_;
    const std::vector<FileDescriptor>& sockets_;
    const Options& options_;
    FileDescriptor epoll_;
    FileDescriptor signals_;
    std::string error_;
    std::vector<char> buffer_;  // one received datagram
    bool statsPending_ = false;
    std::chrono::steady_clock::time_point statsWritten_;
};

}  // namespace fakehlds
