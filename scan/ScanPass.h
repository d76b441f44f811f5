#pragma once
// One scan pass: the two information queries to every target of the mode, sent
// as fast as the socket takes them. The pass returns without waiting for
// replies; the listener collects them.

#include <chrono>
#include <cstddef>
#include <stop_token>
#include <string>
#include <vector>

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
};

struct ScanPassResult {
    std::size_t sent = 0;    // datagrams
    bool completed = false;  // false when a failure or a stop request ended it early
};

// Targets are sent to in batches of this many (two datagrams each).
inline constexpr std::size_t kScanBatchTargets = 128;

// A stop request is honoured before every batch of sends, and nothing more goes
// out after it. A send that fails ends the pass. Host names come from the
// program's name cache (HostNames()): a name still being looked up after
// the inputs' name wait (or a stop) is passed over as a name that does not resolve.
ScanPassResult RunScanPass(const ScanPassInputs& inputs, UdpClient& udp, QueryClock& clock,
                           const std::stop_token& stop = {});

}  // namespace vistral
