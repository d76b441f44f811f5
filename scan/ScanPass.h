#pragma once
// One scan pass: the two information queries to every target of the mode, sent
// as fast as the socket takes them. The pass returns without waiting for
// replies; the listener collects them.

#include <chrono>
#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "query/Interfaces.h"
#include "query/QueryClock.h"
#include "query/UdpClient.h"
#include "scan/ScanTargets.h"

namespace vistral {

// How long a pass waits for host names whose look-up it started before it
// sends: enough for the hosts file or a name server that answers, and far
// less than a name server that never answers would hold it.
inline constexpr std::chrono::milliseconds kNameWait{250};

struct ScanPassInputs {
    ScanMode mode = ScanMode::Sweep;
    SweepRange range;
    std::vector<std::string> monitor;  // watch-list entries, host:port
    // How long the pass waits for host names whose look-up it started.
    std::chrono::milliseconds nameWait = kNameWait;
    // The interfaces a broadcast pass also broadcasts on, besides the limited
    // broadcast; read when the pass starts.
    std::function<std::vector<LocalNetwork>()> broadcastNetworks = DirectedBroadcastNetworks;
};

// What one broadcast address of a broadcast pass was sent.
struct BroadcastSends {
    std::string interface;  // empty for the limited broadcast
    in_addr_t address = 0;
    std::size_t sent = 0;  // datagrams
    int error = 0;         // why a send failed; the address is then passed over
    bool operator==(const BroadcastSends&) const = default;
};

struct ScanPassResult {
    std::size_t sent = 0;    // datagrams
    bool completed = false;  // false when a failure or a stop request ended it early
    // A broadcast pass: the limited broadcast first, then each interface's.
    std::vector<BroadcastSends> broadcasts;
};

// Why a broadcast pass reached no network: every broadcast address failed.
// "255.255.255.255: Network is unreachable; 198.18.3.255 (eth1): No route to
// host"; empty when one took its sends, or the pass broadcast nothing.
std::string BroadcastFailure(const ScanPassResult& result);

// Targets are sent to in batches of this many (two datagrams each).
inline constexpr std::size_t kScanBatchTargets = 128;

// A stop request is honoured before every batch of sends, and nothing more goes
// out after it. A send that fails ends the pass, except a broadcast: that
// address is passed over for the rest of the pass and the others go on, until
// none is left. Host names come from the
// program's name cache (HostNames()): a name still being looked up after
// the inputs' name wait (or a stop) is passed over as a name that does not resolve.
ScanPassResult RunScanPass(const ScanPassInputs& inputs, UdpClient& udp, QueryClock& clock,
                           const std::stop_token& stop = {});

}  // namespace vistral
