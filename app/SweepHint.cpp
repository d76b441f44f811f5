/*
 * Builds the status bar hint for a sweep whose range misses this computer's networks, and puts it
 * up or takes it down. EmptySweepHint walks the sweep's own targets and tests them against the
 * networks with Holds. ShowSweepHint keeps the shown text as a property of the bar and compares it
 * later.
 */
#include "app/SweepHint.h"

#include <arpa/inet.h>

#include <QStatusBar>
#include <QStringList>
#include <cstdint>
#include <string>
#include <string_view>

namespace vistral::app {
namespace {

bool Holds(const LocalNetwork& network, in_addr_t address) {
    // A prefix of 24 gives 0xFFFFFF00; 0 is handled apart because shifting 32 bits by 32 is
    // undefined. Both addresses are in network byte order, so they are converted before masking.
    const std::uint32_t mask =
        network.prefix <= 0 ? 0 : ~std::uint32_t{0} << (32 - std::min(network.prefix, 32));
    return (ntohl(network.address) & mask) == (ntohl(address) & mask);
}

}  // namespace

QString EmptySweepHint(const SweepRange& range, const std::vector<LocalNetwork>& networks,
                       const InterfaceTexts& texts) {
    if (networks.empty()) {
        return {};
    }
    bool inside = false;
    // The walk the sweep itself takes; a name is never looked up here.
    const bool walked = ForEachSweepTarget(
        range,
        [&](const ScanTarget& target) {
            for (const LocalNetwork& network : networks) {
                inside = inside || Holds(network, target.to.address);
            }
            return !inside;
        },
        [](std::string_view) { return std::string(); });
    if (inside || !walked) {
        return {};
    }
    const QString prefix = QString::fromStdString(range.ip1 + "." + range.ip2 + ".");
    // With 10, 0, 0 and 255 this reads 10.0.0.x–10.0.255.x.
    const QString swept = prefix + QString::fromStdString(range.subF) + QStringLiteral(".x–") +
                          prefix + QString::fromStdString(range.subT) + QStringLiteral(".x");
    QStringList names;
    for (const LocalNetwork& network : networks) {
        // Two interfaces on one network give the same text, which is named once.
        if (!names.contains(QString::fromStdString(NetworkText(network)))) {
            names << QString::fromStdString(NetworkText(network));
        }
    }
    return texts.sNoServersInRange.arg(swept, names.join(QStringLiteral(", ")));
}

void ShowSweepHint(QStatusBar& bar, const QString& hint) {
    static const char* const kShown = "sweepHint";
    if (!hint.isEmpty()) {
        bar.showMessage(hint);
        bar.setProperty(kShown, hint);
    } else if (const QString shown = bar.property(kShown).toString();
               !shown.isEmpty() && bar.currentMessage() == shown) {
        bar.clearMessage();
        bar.setProperty(kShown, QString());
    }
}

}  // namespace vistral::app
