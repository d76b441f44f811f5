#include "scan/ScanTargets.h"

#include <charconv>

#include "query/IPWork.h"
#include "query/StringWork.h"

namespace vistral {

std::optional<long long> WholeNumber(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text = text.substr(first, last - first + 1);
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool ForEachSweepTarget(const SweepRange& range, const TargetVisitor& visit) {
    const auto subF = WholeNumber(range.subF);
    const auto subT = WholeNumber(range.subT);
    const auto compF = WholeNumber(range.compF);
    const auto compT = WholeNumber(range.compT);
    if (!subF || !subT || !compF || !compT) {
        return false;
    }
    const auto byte = [](long long v) { return static_cast<int>(v & 0xFF); };
    const std::string prefix = range.ip1 + "." + range.ip2 + ".";
    for (int t = byte(*subF); t <= byte(*subT); t += 2) {
        const std::string net = prefix + std::to_string(t) + ".";
        for (int u = byte(*compF); u <= byte(*compT); ++u) {
            if (!visit(ScanTarget{net + std::to_string(u), kSweepPort, false})) {
                return false;
            }
        }
    }
    return true;
}

bool ForEachMonitorTarget(const std::vector<std::string>& entries, const TargetVisitor& visit) {
    for (const std::string& entry : entries) {
        const auto port = WholeNumber(ExtractField(entry, 2, ':'));
        if (!port || *port < 1 || *port > 65535) {
            return false;
        }
        const std::string host = ResolveHost(ExtractField(entry, 1, ':'));
        if (host.empty()) {
            continue;
        }
        if (!visit(ScanTarget{host, static_cast<std::uint16_t>(*port), false})) {
            return false;
        }
    }
    return true;
}

bool ForEachBroadcastTarget(const std::string& ownAddress, const TargetVisitor& visit) {
    for (std::uint16_t port = kFirstBroadcastPort; port <= kLastBroadcastPort; ++port) {
        if (!visit(ScanTarget{"", port, true}) || !visit(ScanTarget{ownAddress, port, false})) {
            return false;
        }
    }
    return true;
}

}  // namespace vistral
