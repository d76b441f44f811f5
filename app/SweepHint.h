#pragma once
// The status bar's pointer to the right range: a sweep that found nothing in
// a range that holds none of this computer's networks names the networks and
// the way to them (a first start sweeps 10.0.x.x, the LAN may be 192.168.x).

#include <QString>
#include <vector>

#include "app/Lang.h"
#include "query/Interfaces.h"
#include "scan/ScanTargets.h"

class QStatusBar;

namespace vistral::app {

// The hint after a sweep pass with no row: empty when one of `networks` holds
// an address the sweep asks, when there is no network to name, or when the
// range's texts are not plain numbers.
QString EmptySweepHint(const SweepRange& range, const std::vector<LocalNetwork>& networks,
                       const InterfaceTexts& texts);

// Shows `hint` as the bar's message, across the bar's whole width (it is too
// long to stand beside the panels); an empty hint takes down the one shown,
// and no other message.
void ShowSweepHint(QStatusBar& bar, const QString& hint);

}  // namespace vistral::app
