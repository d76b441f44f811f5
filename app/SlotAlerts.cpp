#include "app/SlotAlerts.h"

#include <QAction>
#include <QApplication>
#include <QSystemTrayIcon>
#include <QWidget>

#include "app/DesktopNotifications.h"
#include "app/Lang.h"
#include "scan/RowRules.h"
#include "ui/ShownText.h"

namespace vistral::app {
namespace {

// How long the tray's message stays, and with it an icon shown only to carry it.
constexpr int kMessageMs = 10'000;
// How long a newly shown icon may take to be placed in the tray.
constexpr int kEmbedWaitStepMs = 50;
constexpr int kEmbedWaitTries = 40;

// A message names this many servers at most; the count tells of the rest.
constexpr std::size_t kNamesTold = 5;

ui::ShownText Shown(const GridRow& row, GridColumn column) {
    return ui::ShownText::FromCell(Cell(row, column));
}

// One server's news, or the count and the names of several.
ui::ShownText News(const std::vector<SlotWatch::Freed>& freed) {
    const InterfaceTexts& t = Texts();
    if (freed.size() == 1) {
        const GridRow& row = freed.front().row;
        return ui::ShownText::Fill(t.sSlotFreeBody,
                                   {Shown(row, GridColumn::Name), Shown(row, GridColumn::Address),
                                    Shown(row, GridColumn::Players)});
    }
    ui::ShownText names;
    for (std::size_t i = 0; i < freed.size() && i < kNamesTold; ++i) {
        names = i == 0 ? Shown(freed[i].row, GridColumn::Name)
                       : ui::ShownText::Fill(QStringLiteral("%1, %2"),
                                             {names, Shown(freed[i].row, GridColumn::Name)});
    }
    if (freed.size() > kNamesTold) {
        names = ui::ShownText::Fill(QStringLiteral("%1, \u2026"), {names});
    }
    return ui::ShownText::Fill(t.sSlotsFreeBody,
                               {ui::ShownText::FromText(QString::number(freed.size())), names});
}

QString Title(std::size_t servers) {
    return servers == 1 ? Texts().sSlotFreeTitle : Texts().sSlotsFreeTitle;
}

}  // namespace

SlotAlerts::SlotAlerts(QSystemTrayIcon& tray, QWidget& window, Hooks hooks, QObject* parent)
    : QObject(parent), tray_(tray), window_(window), hooks_(std::move(hooks)) {
    // A desktop note stays until the user acts on it, so its click always joins.
    desktop_ = new DesktopNotifications(
        [this] {
            GridRow row;
            row.swap(noted_);  // acted on once
            if (!Cell(row, GridColumn::Address).empty()) {
                hooks_.join(row);
            }
        },
        this);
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
    const std::vector<SlotWatch::Freed> freed = watch_.Refreshed(rows);
    if (freed.empty()) {
        return;
    }
    Tell(freed);
    for (const SlotWatch::Freed& f : freed) {
        if (f.joinAtOnce) {
            hooks_.join(f.row);
            break;  // one game at a time
        }
    }
}

void SlotAlerts::Tell(const std::vector<SlotWatch::Freed>& freed) {
    // A click joins the one server told of; a join already under way is not
    // started twice.
    const bool one = freed.size() == 1;
    told_ = one ? freed.front().row : GridRow{};
    clickJoins_ = one && !freed.front().joinAtOnce;
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        const QString title = Title(freed.size());
        const QString body = hooks_.trayBody ? hooks_.trayBody(News(freed)) : News(freed).Plain();
        int tries = 0;
        if (!tray_.isVisible()) {
            tray_.show();  // a message comes from a shown icon; it goes with the message
            iconForMessage_ = true;
            unplaced_ = tray_.geometry();
            tries = kEmbedWaitTries;
        }
        ShowTrayMessage(title, body, tries);
        lastChannel_ = Channel::Tray;
        return;
    }
    untold_.insert(untold_.end(), freed.begin(), freed.end());
    SendUntold();
}

void SlotAlerts::SendUntold() {
    if (untold_.empty() || desktop_->Busy()) {
        return;
    }
    std::vector<SlotWatch::Freed> freed;
    freed.swap(untold_);
    // A note's click joins its one server, unless a join is already under way.
    GridRow joins = freed.size() == 1 && !freed.front().joinAtOnce ? freed.front().row : GridRow{};
    const auto answered = [this, joins = std::move(joins)](bool shown) {
        if (shown) {
            noted_ = joins;
        } else {
            QApplication::alert(&window_);
            lastChannel_ = Channel::Attention;
        }
        SendUntold();  // what came while this note was on its way, as one
    };
    if (desktop_->Send(Title(freed.size()), News(freed).Markup(), answered)) {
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
