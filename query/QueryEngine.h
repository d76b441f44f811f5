#pragma once
// The query engine as the program runs it: the one UDP socket, the listener
// reading it, the row pinger completing rows into the found list, and the
// details request.

#include <memory>
#include <string>

#include "query/Listener.h"
#include "query/QueryClock.h"
#include "query/RowPinger.h"
#include "query/StringList.h"
#include "query/UdpClient.h"

namespace vistral {

class QueryEngine {
  public:
    enum class Echo { IfAllowed, Never };

    QueryEngine(StringList& found, DetailsSink* sink, Echo echo = Echo::IfAllowed);
    ~QueryEngine();

    void Start();  // the listener, when the socket is open
    // Stops and joins the listener and the row pinger; rows still waiting for
    // their echo are dropped. The engine does not start again after it.
    void Stop();

    // Why the engine's socket could not be opened, for the user to read; empty
    // when it is open. Without the socket nothing is sent or received.
    const std::string& SocketError() const { return udp_.OpenError(); }

    // Replies lost because a receive queue was full: the system's, or the one
    // of datagrams read but not yet handled.
    std::size_t DroppedReplies() const { return udp_.DroppedCount() + listener_.DroppedCount(); }
    // Datagrams and rows dropped because handling them failed.
    std::size_t Failures() const { return listener_.FailureCount() + rows_.FailureCount(); }

    // The five details datagrams to `server`, whose challenge, players and rules
    // replies the listener then takes.
    void RequestDetails(const Endpoint& server);

    UdpClient& Udp() { return udp_; }
    const UdpClient& Udp() const { return udp_; }
    QueryClock& Clock() { return clock_; }
    Listener& Listen() { return listener_; }
    RowPinger& Rows() { return rows_; }
    const RowPinger& Rows() const { return rows_; }

  private:
    UdpClient udp_;
    QueryClock clock_;
    DetailsTarget details_;
    RowPinger rows_;
    Listener listener_;
};

}  // namespace vistral
