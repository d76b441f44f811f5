/*
 * Holds a first click back for the double-click time, then runs single_; a second click or a
 * reported double click runs twice_ instead. Two single-shot timers carry the state.
 */
#include "app/TrayClicks.h"

namespace vistral::app {

TrayClicks::TrayClicks(std::function<void()> single, std::function<void()> twice, int doubleClickMs,
                       QObject* parent)
    : QObject(parent), single_(std::move(single)), twice_(std::move(twice)) {
    for (QTimer* timer : {&wait_, &settled_}) {
        timer->setSingleShot(true);
        timer->setInterval(doubleClickMs);
    }
    connect(&wait_, &QTimer::timeout, this, [this] { single_(); });
}

// settled_ starts before the callback, so reports that arrive while twice_ runs are dropped too;
// stopping wait_ keeps single_ from following.
void TrayClicks::Twice() {
    wait_.stop();
    settled_.start();
    twice_();
}

void TrayClicks::Activated(QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) {
        return;  // the context menu opens by itself
    }
    if (settled_.isActive()) {
        return;  // the same double click, reported once more
    }
    if (reason == QSystemTrayIcon::DoubleClick || wait_.isActive()) {
        Twice();
    } else {
        wait_.start();
    }
}

}  // namespace vistral::app
