#pragma once
// Tells the user when a watched full server has a free slot again: a message
// from the tray icon where the desktop has a tray, else one from the desktop's
// notification service, else a request for the window manager's attention.
// A click on the message joins the server; a watch set to join at once joins
// without one. The servers freed together are told in one message.

#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

#include "scan/ServerGrid.h"
#include "scan/SlotWatch.h"
#include "ui/ShownText.h"

class QAction;
class QSystemTrayIcon;
class QWidget;

namespace vistral::app {

class DesktopNotifications;

class SlotAlerts : public QObject {
  public:
    struct Hooks {
        std::function<void(const GridRow&)> join;  // the launch a double click starts
        std::function<bool()> inTray;              // the window sits in the tray
        // The tray message's body as the tray takes it (TrayText); plain without it.
        std::function<QString(const ui::ShownText&)> trayBody;
    };
    // How the last news was given.
    enum class Channel { None, Tray, Desktop, Attention };

    SlotAlerts(QSystemTrayIcon& tray, QWidget& window, Hooks hooks, QObject* parent = nullptr);
    ~SlotAlerts() override;

    // The menu's two ticks as they stand for `row`: usable on a full server's
    // row and on a watched one.
    void ShowItems(QAction& watchItem, QAction& joinItem, const GridRow& row) const;
    // The ticks clicked on `row`: the watch on or off; the join at once on or
    // off (on starts the watch too).
    void WatchClicked(const GridRow& row);
    void JoinClicked(const GridRow& row);

    // A refreshed grid's rows.
    void Refreshed(const std::vector<GridRow>& rows);

    // The message was clicked: the server it told of is joined.
    void MessageClicked();

    Channel LastChannel() const { return lastChannel_; }
    const SlotWatch& Watch() const { return watch_; }

  private:
    // The news of one refresh's freed servers, as one message.
    void Tell(const std::vector<SlotWatch::Freed>& freed);
    // Sends the news that waits for the notification service, when it is free.
    void SendUntold();
    void ShowTrayMessage(const QString& title, const QString& body, int tries);

    QSystemTrayIcon& tray_;
    QWidget& window_;
    Hooks hooks_;
    SlotWatch watch_;
    DesktopNotifications* desktop_ = nullptr;
    std::vector<SlotWatch::Freed> untold_;  // waiting for the note on its way to be answered
    GridRow noted_{};  // what a click on the last note shown joins: none for several servers
    GridRow told_{};   // the server the last news was about
    bool clickJoins_ = false;      // until the tray's message is clicked or gone
    QTimer messageShown_;          // runs while the tray's message is shown
    bool iconForMessage_ = false;  // the icon was shown only to carry the message
    QRect unplaced_;               // where an icon shown just now is before the tray places it
    Channel lastChannel_ = Channel::None;
};

}  // namespace vistral::app
