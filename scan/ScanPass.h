#pragma once
// One scan pass: the two information queries to every target of the mode, sent
// as fast as the socket takes them. The pass returns without waiting for
// replies; the listener collects them.

#include <cstddef>
#include <stop_token>
#include <string>
#include <vector>

#include "query/QueryClock.h"
#include "query/UdpClient.h"
#include "scan/ScanTargets.h"

namespace vistral {

struct ScanPassInputs {
    ScanMode mode = ScanMode::Sweep;
    SweepRange range;
    std::vector<std::string> monitor;  // watch-list entries, host:port
};

struct ScanPassResult {
    std::size_t sent = 0;    // datagrams
    bool completed = false;  // false when a failure or a stop request ended it early
};

// A stop request is honoured before every send. A send that fails ends the pass.
ScanPassResult RunScanPass(const ScanPassInputs& inputs, UdpClient& udp, QueryClock& clock,
                           const std::stop_token& stop = {});

}  // namespace vistral
