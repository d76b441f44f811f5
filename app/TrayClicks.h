#pragma once
// Tells a single click on the tray icon from a double click. The desktop
// reports the first click of a double click as a click of its own; here a
// single click counts only when no second click follows within the desktop's
// double-click time, and the clicks of a double click are never single ones.

#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>

namespace vistral::app {

class TrayClicks : public QObject {
  public:
    TrayClicks(std::function<void()> single, std::function<void()> twice, int doubleClickMs,
               QObject* parent = nullptr);

    // What the icon reported.
    void Activated(QSystemTrayIcon::ActivationReason reason);

  private:
    std::function<void()> single_;
    std::function<void()> twice_;
    void Twice();

    QTimer wait_;     // a first click waits here for a second
    QTimer settled_;  // a double click just reported: its late reports are echoes
};

}  // namespace vistral::app
