/*
 * Walks the targets of a sweep, a watch list or a broadcast and hands them one by one to the
 * visitor. A visitor that returns false stops the walk, and the walk then returns false too. The
 * three differ over an address that does not resolve: the sweep ends there, the watch list skips
 * the entry, and the broadcast leaves out only the sends to the own address.
 */
#include "scan/ScanTargets.h"

#include <arpa/inet.h>

#include "query/IPWork.h"
#include "query/StringWork.h"

namespace vistral {
namespace {

// Only the strict dotted form: a.b.c.d, each a decimal number 0 to 255.
std::optional<in_addr_t> ParseDotted(const std::string& text) {
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1) {
        return std::nullopt;
    }
    return a.s_addr;
}

}  // namespace

bool ForEachSweepTarget(const SweepRange& range, const TargetVisitor& visit,
                        const HostResolver& resolve) {
    const auto subF = WholeNumber(range.subF);
    const auto subT = WholeNumber(range.subT);
    const auto compF = WholeNumber(range.compF);
    const auto compT = WholeNumber(range.compT);
    if (!subF || !subT || !compF || !compT) {
        return false;
    }
    // Keeps the low eight bits, so 300 becomes 44. Both loops thus stay within 0 to 255, and t and
    // u fit the two bytes they are put in below.
    const auto byte = [](long long v) { return static_cast<int>(v & 0xFF); };
    const std::string prefix = range.ip1 + "." + range.ip2 + ".";
    // When the first two numbers make a plain dotted address, every target's is
    // that address with the last two bytes set; the texts need not be read back.
    const auto base = ParseDotted(prefix + "0.0");
    // Without everySubnet, every other third number is left out: 0 to 5 visits 0, 2 and 4.
    const int step = range.everySubnet ? 1 : 2;
    for (int t = byte(*subF); t <= byte(*subT); t += step) {
        for (int u = byte(*compF); u <= byte(*compT); ++u) {
            std::optional<in_addr_t> address;
            if (base) {
                address = htonl(ntohl(*base) | static_cast<std::uint32_t>(t << 8 | u));
            } else {
                address =
                    ParseOrResolve(prefix + std::to_string(t) + "." + std::to_string(u), resolve);
            }
            if (!address || !visit(ScanTarget{Endpoint{*address, kSweepPort}, false})) {
                return false;
            }
        }
    }
    return true;
}

bool ForEachMonitorTarget(const std::vector<std::string>& entries, const TargetVisitor& visit,
                          const HostResolver& resolve) {
    for (const std::string& entry : entries) {
        const auto port = WholeNumber(ExtractField(entry, 2, ':'));
        // A bad port ends the walk, though the entries before it were already visited; a host that
        // does not resolve costs only its own entry.
        if (!port || *port < 1 || *port > 65535) {
            return false;
        }
        const auto address = ParseOrResolve(ExtractField(entry, 1, ':'), resolve);
        if (!address) {
            continue;
        }
        if (!visit(ScanTarget{Endpoint{*address, static_cast<std::uint16_t>(*port)}, false})) {
            return false;
        }
    }
    return true;
}

bool ForEachBroadcastTarget(const std::string& ownAddress, const TargetVisitor& visit,
                            const std::vector<in_addr_t>& directed) {
    const auto own = ParseOrResolve(ownAddress);
    // kLastBroadcastPort must stay below 65535, or the 16-bit port would wrap to 0 and the loop
    // would not end.
    for (std::uint16_t port = kFirstBroadcastPort; port <= kLastBroadcastPort; ++port) {
        if (!visit(ScanTarget{Endpoint{INADDR_BROADCAST, port}, true})) {
            return false;
        }
        for (const in_addr_t address : directed) {
            if (!visit(ScanTarget{Endpoint{address, port}, true})) {
                return false;
            }
        }
        // An own name that does not resolve costs only the sends to it.
        if (own && !visit(ScanTarget{Endpoint{*own, port}, false})) {
            return false;
        }
    }
    return true;
}

}  // namespace vistral
