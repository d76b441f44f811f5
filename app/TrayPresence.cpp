#include "app/TrayPresence.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include "app/LineBreaks.h"
#include "app/ProgramTitle.h"
#include "app/TrayClicks.h"
#include "app/TrayText.h"
#include "assets/AppIcon.h"

namespace vistral::app {

TrayPresence::TrayPresence(QWidget& window, QMenu& menu, QAction& exitItem, Hooks hooks)
    : QObject(&window),
      window_(window),
      exitItem_(exitItem),
      hooks_(std::move(hooks)),
      icon_(new QSystemTrayIcon(assets::AppIcon(), this)),
      text_(new TrayText(this)) {
    icon_->setObjectName(QStringLiteral("TrayIcon1"));
    icon_->setContextMenu(&menu);
    auto* clicks = new TrayClicks([this] { ShowHintMessage(); }, [this] { Restore(); },
                                  QApplication::doubleClickInterval(), this);
    connect(icon_, &QSystemTrayIcon::activated, clicks, &TrayClicks::Activated);
    exitItem_.setVisible(false);  // shown only while the program sits in the tray
}

void TrayPresence::WindowStateChanged() {
    if (window_.isMinimized() && !inTray_) {
        Minimised();
    } else if (!window_.isMinimized() && window_.isVisible() && inTray_) {
        Restore();  // from the taskbar, where the desktop has no tray
    }
}

void TrayPresence::Minimised() {
    inTray_ = true;
    hint_ = ui::ShownText::FromText(QString::fromUtf8(kTrayHint));
    ShowTip();
    // Without a tray the window stays an ordinary minimised window: it can never be lost.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        icon_->show();
        window_.hide();  // and with it the taskbar button
        exitItem_.setVisible(true);
    }
    hooks_.hidden();
}

void TrayPresence::Restore() {
    if (!inTray_) {
        return;
    }
    inTray_ = false;
    window_.showNormal();
    icon_->hide();
    exitItem_.setVisible(false);
    window_.raise();
    window_.activateWindow();
    hooks_.restored();
}

void TrayPresence::ShowAsked() {
    if (inTray_) {
        Restore();
        return;
    }
    window_.showNormal();
    window_.raise();
    window_.activateWindow();
}

void TrayPresence::ShowHintMessage() {
    icon_->showMessage(QStringLiteral("Info:"), OneLineBreak(text_->Body(hint_)),
                       QSystemTrayIcon::Information, 10'000);
}

void TrayPresence::SetHint(const ui::ShownText& hint) {
    hint_ = hint;
    ShowTip();
}

void TrayPresence::ShowTip() {
    // The hint as the tray's behaviour sets it, and under it what is watched
    // and the news not seen yet.
    const ui::ShownText lines = hooks_.news();
    const ui::ShownText tip = lines.IsEmpty() ? hint_
                              : hint_.IsEmpty()
                                  ? lines
                                  : ui::ShownText::Fill(QStringLiteral("%1\n%2"), {hint_, lines});
    icon_->setToolTip(tip.Rich());
}

}  // namespace vistral::app
