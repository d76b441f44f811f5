#include "app/SlotAlerts.h"

#include <QAction>
#include <QApplication>
#include <QSystemTrayIcon>
#include <QWidget>

#include "app/DesktopNotifications.h"
#include "app/Lang.h"
#include "query/TextCodec.h"
#include "scan/RowRules.h"

namespace vistral::app {
namespace {

// How long the tray's message stays, and with it an icon shown only to carry it.
constexpr int kMessageMs = 10'000;
// How long a newly shown icon may take to be placed in the tray.
constexpr int kEmbedWaitStepMs = 50;
constexpr int kEmbedWaitTries = 40;

QString Shown(const std::string& cell) {
    return QString::fromStdString(DisplayUtf8(cell));
}

}  // namespace

SlotAlerts::SlotAlerts(QSystemTrayIcon& tray, QWidget& window, Hooks hooks, QObject* parent)
    : QObject(parent), tray_(tray), window_(window), hooks_(std::move(hooks)) {
    // A desktop note stays until the user acts on it, so its click always joins.
    desktop_ = new DesktopNotifications([this] { hooks_.join(told_); }, this);
    connect(&tray_, &QSystemTrayIcon::messageClicked, this, &SlotAlerts::MessageClicked);
    messageShown_.setSingleShot(true);
    messageShown_.setInterval(kMessageMs);
    connect(&messageShown_, &QTimer::timeout, this, [this] {
        clickJoins_ = false;
        if (iconForMessage_ && !hooks_.inTray()) {
            tray_.hide();
        }
        iconForMessage_ = false;
    });
}

SlotAlerts::~SlotAlerts() = default;

void SlotAlerts::ShowItems(QAction& watchItem, QAction& joinItem, const GridRow& row) const {
    const std::string& address = Cell(row, GridColumn::Address);
    const bool watched = watch_.Watched(address);
    const bool usable = watched || ServerIsFull(Cell(row, GridColumn::Players));
    watchItem.setEnabled(usable);
    joinItem.setEnabled(usable);
    watchItem.setChecked(watched);
    joinItem.setChecked(watch_.JoinsAtOnce(address));
}

void SlotAlerts::WatchClicked(const GridRow& row) {
    const std::string& address = Cell(row, GridColumn::Address);
    if (watch_.Watched(address)) {
        watch_.Unwatch(address);
    } else if (ServerIsFull(Cell(row, GridColumn::Players))) {
        watch_.Watch(address);
    }
}

void SlotAlerts::JoinClicked(const GridRow& row) {
    const std::string& address = Cell(row, GridColumn::Address);
    if (watch_.JoinsAtOnce(address)) {
        watch_.Watch(address, false);  // still told, no longer joined
    } else if (watch_.Watched(address) || ServerIsFull(Cell(row, GridColumn::Players))) {
        watch_.Watch(address, true);
    }
}

void SlotAlerts::Refreshed(const std::vector<GridRow>& rows) {
    for (const SlotWatch::Freed& freed : watch_.Refreshed(rows)) {
        Tell(freed.row, freed.joinAtOnce);
        if (freed.joinAtOnce) {
            hooks_.join(freed.row);
        }
    }
}

void SlotAlerts::Tell(const GridRow& row, bool joining) {
    const InterfaceTexts& t = Texts();
    const QString title = t.sSlotFreeTitle;
    const QString body = t.sSlotFreeBody.arg(Shown(Cell(row, GridColumn::Name)),
                                             Shown(Cell(row, GridColumn::Address)),
                                             Shown(Cell(row, GridColumn::Players)));
    told_ = row;
    clickJoins_ = !joining;  // a join already under way is not started twice
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        int tries = 0;
        if (!tray_.isVisible()) {
            tray_.show();  // a message comes from a shown icon; it goes with the message
            iconForMessage_ = true;
            unplaced_ = tray_.geometry();
            tries = kEmbedWaitTries;
        }
        ShowTrayMessage(title, body, tries);
        lastChannel_ = Channel::Tray;
    } else if (desktop_->Show(title, body)) {
        lastChannel_ = Channel::Desktop;
    } else {
        QApplication::alert(&window_);
        lastChannel_ = Channel::Attention;
    }
}

void SlotAlerts::ShowTrayMessage(const QString& title, const QString& body, int tries) {
    // The message points at the icon: an icon shown just now waits until the
    // tray has moved it to its place, or the message would stand in a corner.
    if (tries > 0 && tray_.isVisible() && tray_.geometry() == unplaced_) {
        QTimer::singleShot(kEmbedWaitStepMs, this,
                           [this, title, body, tries] { ShowTrayMessage(title, body, tries - 1); });
        return;
    }
    tray_.showMessage(title, body, QSystemTrayIcon::Information, kMessageMs);
    messageShown_.start();
}

void SlotAlerts::MessageClicked() {
    if (!clickJoins_) {
        return;  // the tray's own hint, or news already acted on
    }
    clickJoins_ = false;
    hooks_.join(told_);
}

}  // namespace vistral::app
