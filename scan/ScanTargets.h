#pragma once
// The targets of a scan pass, in the order they are queried.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "query/IPWork.h"
#include "query/Packets.h"
#include "query/UdpClient.h"
#include "scan/WholeNumber.h"

namespace vistral {

enum class ScanMode { Monitor, Sweep, Broadcast };

inline constexpr std::uint16_t kSweepPort = kDefaultServerPort;
inline constexpr std::uint16_t kFirstBroadcastPort = kDefaultServerPort;
inline constexpr std::uint16_t kLastBroadcastPort = 27024;

// The sweep range as the settings hold it: texts, as the user typed them. Its
// default is the range a first start sweeps, 10.0.(0...92).(2...50).
struct SweepRange {
    std::string ip1 = "10";
    std::string ip2 = "0";
    std::string subF = "0";    // first third number
    std::string subT = "92";   // last third number
    std::string compF = "2";   // first fourth number
    std::string compT = "50";  // last fourth number
    // Every third number from subF to subT; off, every other one.
    bool everySubnet = false;
    bool operator==(const SweepRange&) const = default;
};

struct ScanTarget {
    Endpoint to;  // a broadcast address for a broadcast
    bool broadcast = false;
    bool operator==(const ScanTarget&) const = default;
};

// Called for each target in order; returns false to end the pass there (a
// failed send, or a stop request).
using TargetVisitor = std::function<bool(const ScanTarget&)>;

// ip1.ip2.t.u at port 27015: t from subF to subT by 2 (by 1 for everySubnet), u from compF to
// compT, all four taken modulo 256. Range texts that are not whole numbers give no target; an
// address text that does not resolve (by `resolve`) ends the walk there. Returns false when the
// walk ended early.
bool ForEachSweepTarget(const SweepRange& range, const TargetVisitor& visit,
                        const HostResolver& resolve = ResolveHost);

// Each watch-list entry at its own port, host names given to `resolve` as the
// walk reaches them. An entry without a whole-number port ends the walk (the
// entries after it get nothing); an entry whose host does not resolve is passed
// over.
bool ForEachMonitorTarget(const std::vector<std::string>& entries, const TargetVisitor& visit,
                          const HostResolver& resolve = ResolveHost);

// For each port from 27015 to 27024: the broadcast address, then each of
// `directed` (the broadcast addresses of this computer's interfaces), then
// `ownAddress`; when `ownAddress` does not resolve, it is left out and every
// port's broadcasts still go.
bool ForEachBroadcastTarget(const std::string& ownAddress, const TargetVisitor& visit,
                            const std::vector<in_addr_t>& directed = {});

}  // namespace vistral
