#pragma once
// The status bar's notes beside the socket's failure: a broadcast that reached
// no network, a sweep that found nothing where this computer is not.

#include <QString>
#include <string>

class QStatusBar;

namespace vistral::app {

// Shows `text` in the bar's panel named `name`, made when first needed;
// hides the panel while `text` is empty.
void ShowStatusNote(QStatusBar& bar, const QString& name, const QString& text);

// sBroadcastFailed with `why` in the "BroadcastError" panel; none when `why`
// is empty.
void ShowBroadcastFailure(QStatusBar& bar, const std::string& why);

}  // namespace vistral::app
