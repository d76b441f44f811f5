#include "scan/ScanPass.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "query/IPWork.h"
#include "query/NameCache.h"
#include "query/Packets.h"
#include "query/StringWork.h"

namespace vistral {
namespace {

bool HasAddress(const std::vector<BroadcastSends>& all, in_addr_t address) {
    return std::ranges::any_of(all,
                               [address](const BroadcastSends& b) { return b.address == address; });
}

BroadcastSends& SendsTo(std::vector<BroadcastSends>& all, in_addr_t address) {
    return *std::ranges::find(all, address, &BroadcastSends::address);
}

}  // namespace

std::string BroadcastFailure(const ScanPassResult& result) {
    if (result.broadcasts.empty() ||
        std::ranges::any_of(result.broadcasts,
                            [](const BroadcastSends& b) { return b.error == 0; })) {
        return {};
    }
    std::string why;
    for (const BroadcastSends& b : result.broadcasts) {
        why += why.empty() ? "" : "; ";
        why += Endpoint{b.address, 0}.Dotted();
        if (!b.interface.empty()) {
            why += " (" + b.interface + ")";
        }
        why += std::string(": ") + std::strerror(b.error);
    }
    return why;
}

// A failure inside the pass ends it, as a failed send does; what it had sent is
// then not counted.
ScanPassResult RunScanPass(const ScanPassInputs& inputs, UdpClient& udp, QueryClock& clock,
                           const std::stop_token& stop) try {
    static constexpr std::array<std::string_view, 2> kQueries{kInfoStringQuery, kEngineInfoQuery};
    clock.BeginPass();
    ScanPassResult result;
    // Targets wait here and go out together; the stop request is looked at
    // before each batch, so a batch is small enough to take well under a
    // millisecond.
    std::vector<sockaddr_in> batch;
    batch.reserve(kScanBatchTargets);
    const auto flush = [&] {
        if (batch.empty()) {
            return true;
        }
        if (stop.stop_requested()) {
            return false;
        }
        const std::size_t sent = udp.SendBatch(batch, kQueries);
        result.sent += sent;
        const bool all = sent == batch.size() * kQueries.size();
        batch.clear();
        return all;
    };
    const TargetVisitor visit = [&](const ScanTarget& target) {
        if (target.broadcast) {
            // A broadcast holds the socket alone: it goes between batches.
            if (!flush()) {
                return false;
            }
            BroadcastSends& sends = SendsTo(result.broadcasts, target.to.address);
            if (sends.error != 0) {
                return true;  // it failed before: the others go on
            }
            // Any host may answer a broadcast, whichever address it went to.
            clock.InfoQuerySent(Endpoint{INADDR_BROADCAST, target.to.port});
            for (const std::string_view query : kQueries) {
                if (stop.stop_requested()) {
                    return false;
                }
                if (const int error = udp.SendBroadcast(target.to, query); error != 0) {
                    sends.error = error;
                    return std::ranges::any_of(
                        result.broadcasts, [](const BroadcastSends& b) { return b.error == 0; });
                }
                ++sends.sent;
                ++result.sent;
            }
            return true;
        }
        clock.InfoQuerySent(target.to);
        batch.push_back(ToSockaddr(target.to));
        return batch.size() < kScanBatchTargets || flush();
    };
    NameCache& names = HostNames();
    bool walked = false;
    switch (inputs.mode) {
        case ScanMode::Monitor: {
            {
                // Let go before the queries go: the replies' rows take the room.
                std::vector<std::string> hosts;
                hosts.reserve(inputs.monitor.size());
                for (const std::string& entry : inputs.monitor) {
                    hosts.push_back(ExtractField(entry, 1, ':'));
                }
                names.Await(hosts, inputs.nameWait, stop);
            }
            walked = ForEachMonitorTarget(inputs.monitor, visit, CachedHostAddress);
            break;
        }
        case ScanMode::Sweep:
            walked = ForEachSweepTarget(inputs.range, visit, CachedHostAddress);
            break;
        case ScanMode::Broadcast: {
            result.broadcasts.push_back(BroadcastSends{"", INADDR_BROADCAST});
            std::vector<in_addr_t> directed;
            for (const LocalNetwork& network : inputs.broadcastNetworks
                                                   ? inputs.broadcastNetworks()
                                                   : std::vector<LocalNetwork>{}) {
                // Two interfaces on one network share its broadcast: one send.
                if (network.broadcast && !HasAddress(result.broadcasts, *network.broadcast)) {
                    result.broadcasts.push_back(
                        BroadcastSends{network.interface, *network.broadcast});
                    directed.push_back(*network.broadcast);
                }
            }
            const std::string own = LocalHostName();
            names.Await({own}, inputs.nameWait, stop);
            walked = ForEachBroadcastTarget(names.Lookup(own), visit, directed);
            break;
        }
    }
    // Targets before an unresolvable one still go out, as when sent one by one.
    const bool flushed = flush();
    result.completed = walked && flushed;
    return result;
} catch (...) {
    return ScanPassResult{};
}

}  // namespace vistral
