/*
 * Wires the socket, clock, row pinger and listener together and stops them in order.
 */
#include "query/QueryEngine.h"

#include "query/Packets.h"

namespace vistral {

QueryEngine::QueryEngine(StringList& found, DetailsSink* sink, Echo echo)
    : rows_(found, echo == Echo::IfAllowed ? Pinger::Open() : nullptr, clock_),
      listener_(udp_, rows_, clock_, details_, sink) {}

QueryEngine::~QueryEngine() {
    Stop();
}

void QueryEngine::Start() {
    listener_.Start();
}

void QueryEngine::Stop() {
    // The listener holds rows_, so it ends before the pinger does.
    listener_.Stop();
    rows_.Stop();
}

void QueryEngine::RequestDetails(const Endpoint& server) {
    // Set before sending, so that a quick reply already finds its target.
    details_.Set(server);
    for (const std::string_view request : kDetailsRequests) {
        udp_.Send(server, request);
    }
}

}  // namespace vistral
