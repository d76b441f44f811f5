#include "scan/ScanPass.h"

#include <array>
#include <vector>

#include "query/IPWork.h"
#include "query/NameCache.h"
#include "query/Packets.h"
#include "query/StringWork.h"

namespace vistral {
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
            clock.InfoQuerySent(target.to);
            for (const std::string_view query : kQueries) {
                if (stop.stop_requested() || !udp.Broadcast(target.to.port, query)) {
                    return false;
                }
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
            std::vector<std::string> hosts;
            hosts.reserve(inputs.monitor.size());
            for (const std::string& entry : inputs.monitor) {
                hosts.push_back(ExtractField(entry, 1, ':'));
            }
            names.Await(hosts, inputs.nameWait, stop);
            walked = ForEachMonitorTarget(inputs.monitor, visit, CachedHostAddress);
            break;
        }
        case ScanMode::Sweep:
            walked = ForEachSweepTarget(inputs.range, visit, CachedHostAddress);
            break;
        case ScanMode::Broadcast: {
            const std::string own = LocalHostName();
            names.Await({own}, inputs.nameWait, stop);
            walked = ForEachBroadcastTarget(names.Lookup(own), visit);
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
