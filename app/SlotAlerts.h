#pragma once
// Tells the user what the watched servers do: a full server with a free slot
// again, a server that answers again or stops answering, a friend who plays.
// A message from the tray icon where the desktop has a tray, else a note of
// the desktop's notification service that stays until seen, else a request
// for the window manager's attention. A click on the message joins the server;
// a watch set to join at once joins without one. What came together is told
// in one message. Watched rows, and rows whose news the user has not looked
// at, are marked in the grids; the tray icon's tip says what is watched.

#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "scan/ServerGrid.h"
#include "scan/ServerWatch.h"
#include "ui/RowMarks.h"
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
        // The watches, the marks or the news not yet seen changed.
        std::function<void()> changed = [] {};
        std::function<bool()> sound = [] { return false; };  // "Sound with the news" ticked
        std::function<void()> playSound = [] {};             // the program's own sound for the news
        // "Count bots apart" ticked: a slot a bot holds is free.
        std::function<bool()> botsApart = [] { return false; };
    };
    // How the last news was given.
    enum class Channel { None, Tray, Desktop, Attention };

    SlotAlerts(QSystemTrayIcon& tray, QWidget& window, Hooks hooks, QObject* parent = nullptr);
    ~SlotAlerts() override;

    // The menu's two slot ticks as they stand for `row`: usable on a full
    // server's row and on a watched one.
    void ShowItems(QAction& watchItem, QAction& joinItem, const GridRow& row) const;
    // The ticks clicked on `row`: the watch on or off; the join at once on or
    // off (on starts the watch too).
    void WatchClicked(const GridRow& row);
    void JoinClicked(const GridRow& row);
    // The answer tick of a watch-list row: usable on a row with an address,
    // ticked while that server is watched.
    void ShowAnswerItem(QAction& item, const GridRow& row) const;
    void AnswerClicked(const GridRow& row);

    // A refreshed grid's rows, or the rows of a round of the tray's watch.
    void Refreshed(const std::vector<GridRow>& rows);
    // News found elsewhere (a friend who plays), told as the watches' is.
    void Tell(const std::vector<ServerWatch::News>& news);

    // The message was clicked: the server it told of is joined.
    void MessageClicked();

    // The mark of `row` in the grids.
    ui::RowMark Mark(const GridRow& row) const;
    // The user selected `row`: its news is seen.
    void Selected(const GridRow& row);
    // The user came back to the window: the news shown in the tray is seen.
    void WindowSeen();
    // What the tray icon's tip adds to its hint: the watched servers, and the
    // news the user has not seen yet. Empty with neither.
    ui::ShownText TrayLines() const;

    Channel LastChannel() const { return lastChannel_; }
    const ServerWatch& Watch() const { return watch_; }

  private:
    // The news of one refresh, as one message.
    void TellNow(const std::vector<ServerWatch::News>& news);
    ui::ShownText Body(const std::vector<ServerWatch::News>& news) const;
    ui::ShownText ServerName(const GridRow& row) const;
    // Sends the news that waits for the notification service, when it is free.
    void SendUntold();
    void ShowTrayMessage(const QString& title, const QString& body, int tries);
    void Attention();
    void Remember(const GridRow& row);
    void Changed() { hooks_.changed(); }

    QSystemTrayIcon& tray_;
    QWidget& window_;
    Hooks hooks_;
    ServerWatch watch_;
    // Server names as the grid showed them when the watch was set: a server
    // that stops answering has no name in its row.
    std::map<std::string, std::string> names_;
    std::set<std::string> freeNow_;  // rows whose free slot the user has not looked at
    ui::ShownText unseen_;           // the last news told while in the tray, until looked at
    DesktopNotifications* desktop_ = nullptr;
    std::vector<ServerWatch::News> untold_;  // waiting for the note on its way to be answered
    GridRow noted_{};  // what a click on the last note shown joins: none for several servers
    GridRow told_{};   // the server the last news was about
    bool clickJoins_ = false;      // until the tray's message is clicked or gone
    QTimer messageShown_;          // runs while the tray's message is shown
    bool iconForMessage_ = false;  // the icon was shown only to carry the message
    QRect unplaced_;               // where an icon shown just now is before the tray places it
    Channel lastChannel_ = Channel::None;
};

}  // namespace vistral::app
