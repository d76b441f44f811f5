#include "scan/ScanPass.h"

#include "query/IPWork.h"
#include "query/Packets.h"

namespace vistral {

// A failure inside the pass ends it, as a failed send does; what it had sent is
// then not counted.
ScanPassResult RunScanPass(const ScanPassInputs& inputs, UdpClient& udp, QueryClock& clock,
                           const std::stop_token& stop) try {
    clock.BeginPass();
    ScanPassResult result;
    const auto send = [&](const auto& sendOne) {
        for (const std::string_view query : {kInfoStringQuery, kEngineInfoQuery}) {
            if (stop.stop_requested() || !sendOne(query)) {
                return false;
            }
            ++result.sent;
        }
        return true;
    };
    const TargetVisitor visit = [&](const ScanTarget& target) {
        if (target.broadcast) {
            clock.InfoQuerySent(Endpoint{INADDR_BROADCAST, target.port});
            return send([&](std::string_view q) { return udp.Broadcast(target.port, q); });
        }
        const auto address = ParseOrResolve(target.host);
        if (!address) {
            return false;
        }
        const Endpoint to{*address, target.port};
        clock.InfoQuerySent(to);
        return send([&](std::string_view q) { return udp.Send(to, q); });
    };
    switch (inputs.mode) {
        case ScanMode::Monitor:
            result.completed = ForEachMonitorTarget(inputs.monitor, visit);
            break;
        case ScanMode::Sweep:
            result.completed = ForEachSweepTarget(inputs.range, visit);
            break;
        case ScanMode::Broadcast:
            result.completed = ForEachBroadcastTarget(LocalHostAddress(), visit);
            break;
    }
    return result;
} catch (...) {
    return ScanPassResult{};
}

}  // namespace vistral
