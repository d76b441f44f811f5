#pragma once
// Where the main window goes when it is minimised: into the tray where the
// desktop has one (the window and its taskbar button hidden, the icon shown
// with its tip and the menu's Exit item), else it stays an ordinary minimised
// window, so that it can never be lost. The window is told when it went and
// when it came back.

#include <QObject>
#include <functional>

#include "ui/ShownText.h"

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace vistral::app {

class TrayText;

class TrayPresence : public QObject {
  public:
    struct Hooks {
        std::function<void()> hidden;    // minimised: in the tray, or on the taskbar
        std::function<void()> restored;  // shown again
        // The lines under the hint in the icon's tip: what is watched, news not seen.
        std::function<ui::ShownText()> news;
    };
    // `menu` is the icon's menu and `exitItem` its item shown only in the tray.
    TrayPresence(QWidget& window, QMenu& menu, QAction& exitItem, Hooks hooks);

    QSystemTrayIcon& Icon() const { return *icon_; }
    const TrayText& Text() const { return *text_; }
    bool InTray() const { return inTray_; }

    // The window's state changed: minimised, or restored from the taskbar.
    void WindowStateChanged();
    // The window was minimised (ApplicationEvents1Minimize).
    void Minimised();
    // Back from the tray or the taskbar (a double click on the icon).
    void Restore();
    // Another start asked for the window: restored from the tray, else raised
    // and activated where it is.
    void ShowAsked();
    // A click on the icon: the hint as a tray message.
    void ShowHintMessage();

    // The hint of the server last asked about, and the tip it heads.
    void SetHint(const ui::ShownText& hint);
    const ui::ShownText& Hint() const { return hint_; }
    void ShowTip();

  private:
    QWidget& window_;
    QAction& exitItem_;
    Hooks hooks_;
    QSystemTrayIcon* icon_;
    TrayText* text_;
    ui::ShownText hint_;
    bool inTray_ = false;
};

}  // namespace vistral::app
