/*
 * Tells the user what changed on the servers being watched, and joins one when a click or the
 * watch asks for it. Menu clicks add to or take from `watch_`; each refresh of the rows is run
 * through it, and the news it returns is marked, told and, where wanted, joined. Telling goes to
 * the system tray if there is one, else to a desktop note, and if that fails to an alert on the
 * window. Names, marks and unseen news are kept here between refreshes, and `Changed` follows a
 * change to what the marks and the tray's tip show.
 */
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

using News = ServerWatch::News;

// How long the tray's message stays, and with it an icon shown only to carry it.
constexpr int kMessageMs = 10'000;
// How long a newly shown icon may take to be placed in the tray.
constexpr int kEmbedWaitStepMs = 50;
// Forty tries of 50 ms: after about two seconds the message is shown wherever the icon is.
constexpr int kEmbedWaitTries = 40;

// A message or a tip names this many servers at most; the count tells of the rest.
constexpr std::size_t kNamesTold = 5;

ui::ShownText Shown(const GridRow& row, GridColumn column) {
    return ui::ShownText::FromCell(Cell(row, column));
}

// "a, b, c, …": the first names of a list.
ui::ShownText NameList(const std::vector<ui::ShownText>& names) {
    ui::ShownText list;
    for (std::size_t i = 0; i < names.size() && i < kNamesTold; ++i) {
        // Grows from the left: "a", then "a, b", then "a, b, c". Seven names give the first five
        // and then the ellipsis.
        list = i == 0 ? names[i] : ui::ShownText::Fill(QStringLiteral("%1, %2"), {list, names[i]});
    }
    if (names.size() > kNamesTold) {
        list = ui::ShownText::Fill(QStringLiteral("%1, \u2026"), {list});
    }
    return list;
}

// A server that went away cannot be joined; the other kinds of news all leave one that can.
bool Joinable(const News& news) {
    return news.change != ServerChange::WentAway;
}

// Needs at least one piece of news, since a single one is read with `front()`. Several get the
// slots title only if every one is a freed slot; two freed slots and a server that came up get the
// general title.
QString Title(const std::vector<News>& news) {
    const InterfaceTexts& t = Texts();
    bool allSlots = true;
    for (const News& n : news) {
        allSlots = allSlots && n.change == ServerChange::SlotFreed;
    }
    if (news.size() > 1) {
        return allSlots ? t.sSlotsFreeTitle : t.sNewsTitle;
    }
    switch (news.front().change) {
        case ServerChange::SlotFreed:
            return t.sSlotFreeTitle;
        case ServerChange::CameUp:
            return t.sServerUpTitle;
        case ServerChange::WentAway:
            return t.sServerDownTitle;
        // Leaves the switch for the return below it, so that every path gives a title.
        case ServerChange::FriendPlays:
            break;
    }
    return t.sFriendTitle;
}

}  // namespace

SlotAlerts::SlotAlerts(QSystemTrayIcon& tray, QWidget& window, Hooks hooks, QObject* parent)
    : QObject(parent), tray_(tray), window_(window), hooks_(std::move(hooks)) {
    // A desktop note stays until the user acts on it, so its click always joins.
    desktop_ = new DesktopNotifications(
        [this] {
            GridRow row;
            // The swap leaves `noted_` blank, so a second click finds no address and joins
            // nothing. A note about several servers leaves it blank from the start.
            row.swap(noted_);  // acted on once
            if (!Cell(row, GridColumn::Address).empty()) {
                hooks_.join(row);
            }
        },
        this);
    connect(&tray_, &QSystemTrayIcon::messageClicked, this, &SlotAlerts::MessageClicked);
    messageShown_.setSingleShot(true);
    messageShown_.setInterval(kMessageMs);
    // Once the message's time is over, a late click no longer joins. An icon shown only for the
    // message goes too, unless `inTray` now says that it is needed.
    connect(&messageShown_, &QTimer::timeout, this, [this] {
        clickJoins_ = false;
        if (iconForMessage_ && !hooks_.inTray()) {
            tray_.hide();
        }
        iconForMessage_ = false;
    });
}

SlotAlerts::~SlotAlerts() = default;

// A watched server keeps both items enabled even when it is no longer full, so that the watch can
// still be ended. An unwatched one can be chosen only while it is full.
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
        Remember(row);
    }
    Changed();
}

// Unticking keeps the watch and drops only the join. Ticking on a full server not yet watched
// starts the watch and the join together; on one neither watched nor full nothing is set.
void SlotAlerts::JoinClicked(const GridRow& row) {
    const std::string& address = Cell(row, GridColumn::Address);
    if (watch_.JoinsAtOnce(address)) {
        watch_.Watch(address, false);  // still told, no longer joined
    } else if (watch_.Watched(address) || ServerIsFull(Cell(row, GridColumn::Players))) {
        watch_.Watch(address, true);
        Remember(row);
    }
    Changed();
}

void SlotAlerts::ShowAnswerItem(QAction& item, const GridRow& row) const {
    const std::string& address = Cell(row, GridColumn::Address);
    item.setEnabled(!address.empty());
    item.setChecked(watch_.WatchesAnswers(address));
}

void SlotAlerts::AnswerClicked(const GridRow& row) {
    const std::string& address = Cell(row, GridColumn::Address);
    if (watch_.WatchesAnswers(address)) {
        watch_.UnwatchAnswers(address);
    } else if (!address.empty()) {
        // The row's present state goes in with the address, so the watch knows whether the server
        // was answering when it began.
        watch_.WatchAnswers(address, RowAnswers(row));
        Remember(row);
    }
    Changed();
}

void SlotAlerts::Remember(const GridRow& row) {
    const std::string& name = Cell(row, GridColumn::Name);
    // A row without a name leaves the earlier one in place, which `ServerName` needs once a server
    // stops answering.
    if (!name.empty()) {
        names_[Cell(row, GridColumn::Address)] = name;
    }
}

// Old marks are cleared before the watch looks at the rows, so a slot found free in this pass gets
// its mark afterwards and keeps it.
void SlotAlerts::Refreshed(const std::vector<GridRow>& rows) {
    bool changed = false;
    if (!freeNow_.empty()) {
        for (const GridRow& row : rows) {
            const std::string& address = Cell(row, GridColumn::Address);
            // The next pass that shows the server full again takes its mark away.
            if (freeNow_.count(address) != 0 && ServerIsFull(Cell(row, GridColumn::Players)) &&
                !(hooks_.botsApart() && HasRoom(row, true))) {
                freeNow_.erase(address);
                changed = true;
            }
        }
    }
    // Set before each pass, so a change of the menu's tick counts from the next refresh on.
    watch_.SetBotsApart(hooks_.botsApart());
    const std::vector<News> news = watch_.Refreshed(rows);
    if (!news.empty()) {
        Tell(news);
        for (const News& n : news) {
            if (n.joinAtOnce) {
                hooks_.join(n.row);
                break;  // one game at a time
            }
        }
    } else if (changed) {
        // Needed only without news, as `Tell` ends with the same call.
        Changed();
    }
}

// Marks and names are stored before anything is told, so the texts and whoever answers `Changed`
// already see them.
void SlotAlerts::Tell(const std::vector<News>& news) {
    if (news.empty()) {
        return;
    }
    for (const News& n : news) {
        if (n.change == ServerChange::SlotFreed) {
            freeNow_.insert(Cell(n.row, GridColumn::Address));
        }
        Remember(n.row);
    }
    TellNow(news);
    Changed();
}

// One line for the watched servers, by name or, where none is known, by address; below it the news
// not yet seen. Either may be missing, and with neither the result is empty.
ui::ShownText SlotAlerts::TrayLines() const {
    ui::ShownText lines;
    const std::vector<std::string> watched = watch_.Addresses();
    if (!watched.empty()) {
        std::vector<ui::ShownText> names;
        for (const std::string& address : watched) {
            const auto name = names_.find(address);
            names.push_back(ui::ShownText::FromCell(name != names_.end() ? name->second : address));
        }
        const InterfaceTexts& t = Texts();
        lines = ui::ShownText::Fill(
            watched.size() == 1 ? t.sWatchingServer : t.sWatchingServers,
            {ui::ShownText::FromText(QString::number(watched.size())), NameList(names)});
    }
    if (!unseen_.IsEmpty()) {
        lines = lines.IsEmpty() ? unseen_
                                : ui::ShownText::Fill(QStringLiteral("%1\n%2"), {lines, unseen_});
    }
    return lines;
}

ui::RowMark SlotAlerts::Mark(const GridRow& row) const {
    const std::string& address = Cell(row, GridColumn::Address);
    if (address.empty()) {
        return {};
    }
    const InterfaceTexts& t = Texts();
    // The order is the precedence: a freed slot hides the watch marks, and a slot watch hides an
    // answer watch on the same server.
    if (freeNow_.count(address) != 0) {
        return {ui::RowMark::Kind::News, t.sMarkSlotFree};
    }
    if (watch_.Watched(address)) {
        return {ui::RowMark::Kind::Watched, t.sMarkWatchedSlot};
    }
    if (watch_.WatchesAnswers(address)) {
        return {ui::RowMark::Kind::Watched, t.sMarkWatchedAnswers};
    }
    return {};
}

void SlotAlerts::Selected(const GridRow& row) {
    if (freeNow_.erase(Cell(row, GridColumn::Address)) != 0) {
        Changed();
    }
}

void SlotAlerts::WindowSeen() {
    if (!unseen_.IsEmpty()) {
        unseen_ = {};
        Changed();
    }
}

// Like `Title`, needs at least one piece of news. Several are given as a count and a list of
// names, a single one with its own details.
ui::ShownText SlotAlerts::Body(const std::vector<News>& news) const {
    const InterfaceTexts& t = Texts();
    if (news.size() > 1) {
        std::vector<ui::ShownText> names;
        bool allSlots = true;
        for (const News& n : news) {
            names.push_back(ServerName(n.row));
            allSlots = allSlots && n.change == ServerChange::SlotFreed;
        }
        return ui::ShownText::Fill(
            allSlots ? t.sSlotsFreeBody : t.sNewsBody,
            {ui::ShownText::FromText(QString::number(news.size())), NameList(names)});
    }
    const News& n = news.front();
    const ui::ShownText server = ServerName(n.row);
    const ui::ShownText address = Shown(n.row, GridColumn::Address);
    switch (n.change) {
        case ServerChange::SlotFreed:
            return ui::ShownText::Fill(t.sSlotFreeBody,
                                       {server, address, Shown(n.row, GridColumn::Players)});
        case ServerChange::CameUp:
            return ui::ShownText::Fill(t.sServerUpBody, {server, address});
        case ServerChange::WentAway:
            return ui::ShownText::Fill(t.sServerDownBody, {server, address});
        case ServerChange::FriendPlays:
            break;
    }
    return ui::ShownText::Fill(t.sFriendBody,
                               {ui::ShownText::FromPlayerName(n.player), server, address});
}

ui::ShownText SlotAlerts::ServerName(const GridRow& row) const {
    // A server that stopped answering has no name in its row: the one it had.
    if (!Cell(row, GridColumn::Name).empty()) {
        return Shown(row, GridColumn::Name);
    }
    const auto name = names_.find(Cell(row, GridColumn::Address));
    return name != names_.end() ? ui::ShownText::FromCell(name->second)
                                : Shown(row, GridColumn::Address);
}

void SlotAlerts::TellNow(const std::vector<News>& news) {
    // A click joins the one server told of; a join already under way is not
    // started twice.
    const bool one = news.size() == 1;
    // Blank for several servers, as a click could not tell which was meant.
    told_ = one ? news.front().row : GridRow{};
    clickJoins_ = one && !news.front().joinAtOnce && Joinable(news.front());
    const QString title = Title(news);
    const ui::ShownText body = Body(news);
    if (hooks_.inTray()) {
        // Until the user comes back, the tray icon's tip keeps what was told.
        unseen_ =
            ui::ShownText::Fill(QStringLiteral("%1: %2"), {ui::ShownText::FromText(title), body});
    }
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        // Without a `trayBody` hook the body goes out as plain text.
        const QString shown = hooks_.trayBody ? hooks_.trayBody(body) : body.Plain();
        int tries = 0;
        if (!tray_.isVisible()) {
            tray_.show();  // a message comes from a shown icon; it goes with the message
            iconForMessage_ = true;
            // Where the icon stands before the tray has placed it; `ShowTrayMessage` waits for the
            // geometry to differ from this. An icon that was already visible needs no wait and
            // keeps `tries` at 0.
            unplaced_ = tray_.geometry();
            tries = kEmbedWaitTries;
        }
        ShowTrayMessage(title, shown, tries);
        lastChannel_ = Channel::Tray;
        if (hooks_.sound()) {
            hooks_.playSound();
        }
        return;
    }
    // Queued first, because a note may still be on its way; `SendUntold` then leaves the queue
    // alone until that one is answered.
    untold_.insert(untold_.end(), news.begin(), news.end());
    SendUntold();
}

void SlotAlerts::SendUntold() {
    if (untold_.empty() || desktop_->Busy()) {
        return;
    }
    std::vector<News> news;
    // Empties the queue before sending, so news that comes meanwhile gathers for the next note.
    // Two servers reported separately during that time are told as one note about two.
    news.swap(untold_);
    // A note's click joins its one server, unless a join is already under way.
    GridRow joins = news.size() == 1 && !news.front().joinAtOnce && Joinable(news.front())
                        ? news.front().row
                        : GridRow{};
    const bool sound = hooks_.sound();
    const auto answered = [this, joins = std::move(joins), sound](bool shown) {
        if (shown) {
            // Set only once the note is shown, so a note that failed does not change what a click
            // joins.
            noted_ = joins;
            // The sound is played here only if the desktop does not play it with the note, so it
            // is not heard twice.
            if (sound && !desktop_->PlaysSound()) {
                hooks_.playSound();
            }
        } else {
            Attention();
        }
        SendUntold();  // what came while this note was on its way, as one
    };
    if (desktop_->Send(Title(news), Body(news).Markup(),
                       NoteHints{.staysUntilSeen = true, .sound = sound}, answered)) {
        lastChannel_ = Channel::Desktop;
    } else {
        Attention();
    }
}

// The last resort, which carries no text: the window asks for attention, with the sound if it is
// on.
void SlotAlerts::Attention() {
    QApplication::alert(&window_);
    lastChannel_ = Channel::Attention;
    if (hooks_.sound()) {
        hooks_.playSound();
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
    // Starts the ten seconds anew for each message, so an icon shown for an earlier one stays
    // until the latest has had its time.
    messageShown_.start();
}

void SlotAlerts::MessageClicked() {
    if (!clickJoins_) {
        return;  // the tray's own hint, or news already acted on
    }
    // Cleared before the join, so a second click on the same message does not start it again.
    clickJoins_ = false;
    hooks_.join(told_);
}

}  // namespace vistral::app
