#pragma once
// The status bar's word on a broadcast that reached no network, beside the
// socket's failure.

#include <string>

class QStatusBar;

namespace vistral::app {

// Shows sBroadcastFailed with `why` in the bar's "BroadcastError" panel, made
// at the first failure; hides it again when `why` is empty.
void ShowBroadcastFailure(QStatusBar& bar, const std::string& why);

}  // namespace vistral::app
