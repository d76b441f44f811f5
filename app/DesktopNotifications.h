#pragma once
// Notes through the desktop's notification service
// (org.freedesktop.Notifications on the session bus), where the program was
// built with Qt D-Bus and a service answers.

#include <QObject>
#include <QString>
#include <functional>

namespace vistral::app {

class DesktopNotifications : public QObject {
    Q_OBJECT
  public:
    // `clicked` runs when the user clicks the last note shown.
    explicit DesktopNotifications(std::function<void()> clicked, QObject* parent = nullptr);

    // Shows a note; false when there is no service to show it.
    bool Show(const QString& title, const QString& body);

  private Q_SLOTS:
    // The service's signal: the note `id` was clicked (its default action).
    void ActionInvoked(uint id, const QString& action);

  private:
    std::function<void()> clicked_;
    uint last_ = 0;
};

}  // namespace vistral::app
