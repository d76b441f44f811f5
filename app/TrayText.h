#pragma once
// The text of the tray icon's messages. Where the desktop's tray is a
// StatusNotifierItem host, Qt hands a tray message to the notification
// service, whose body is markup; elsewhere Qt's own balloon shows plain text.
// Which one is asked of the bus once, as Qt does, without waiting for it.

#include <QObject>
#include <QString>

#include "ui/ShownText.h"

namespace vistral::app {

class TrayText : public QObject {
  public:
    explicit TrayText(QObject* parent = nullptr);

    // A message's body for the tray in use.
    QString Body(const ui::ShownText& text) const;
    // Whether tray messages go to the notification service; taken as so until
    // the bus has answered, so that a message never goes out as markup.
    bool ThroughNotifications() const { return throughNotifications_; }
    // The bus has answered (or there is none).
    bool Known() const { return known_; }

  private:
    bool throughNotifications_ = true;
    bool known_ = false;
};

}  // namespace vistral::app
