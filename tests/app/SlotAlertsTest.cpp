// The news of a free slot on a watched full server, and the join it leads to,
// on a desktop without a tray (offscreen): the menu's ticks, one piece of news
// per freed slot, a join only on a click or where the watch asked for it.
#include <gtest/gtest.h>

#include <QAction>
#include <QSystemTrayIcon>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/Lang.h"
#include "app/SlotAlerts.h"

namespace vistral::app {
namespace {

GridRow Row(const std::string& address, const std::string& players) {
    GridRow row;
    Cell(row, GridColumn::Address) = address;
    Cell(row, GridColumn::Players) = players;
    Cell(row, GridColumn::Name) = "Dust Arena";
    return row;
}

GridRow TimedOut(const std::string& address) {
    GridRow row;
    Cell(row, GridColumn::Address) = address;
    Cell(row, GridColumn::Ping) = "Time out";
    return row;
}

struct Fixture {
    Fixture() { SetEnglish({}); }
    QWidget window;
    QSystemTrayIcon tray;
    std::vector<std::string> joined;
    bool inTray = false;
    bool sound = false;
    int sounds = 0;
    int changes = 0;
    SlotAlerts alerts{
        tray,
        window,
        {.join = [this](const GridRow& row) { joined.push_back(Cell(row, GridColumn::Address)); },
         .inTray = [this] { return inTray; },
         .trayBody = {},
         .changed = [this] { ++changes; },
         .sound = [this] { return sound; },
         .playSound = [this] { ++sounds; }}};
    ui::RowMark::Kind MarkOf(const GridRow& row) const { return alerts.Mark(row).kind; }
    QAction watchItem;
    QAction joinItem;
};

TEST(SlotAlerts, TheTicksAreForFullOrWatchedRows) {
    Fixture f;
    f.watchItem.setCheckable(true);
    f.joinItem.setCheckable(true);
    const auto items = [&f](const GridRow& row) {
        f.alerts.ShowItems(f.watchItem, f.joinItem, row);
        return std::vector<bool>{f.watchItem.isEnabled(), f.watchItem.isChecked(),
                                 f.joinItem.isEnabled(), f.joinItem.isChecked()};
    };
    const GridRow full = Row("127.0.0.2:27015", "16 / 16");
    const GridRow roomy = Row("127.0.0.3:27015", "3 / 16");
    EXPECT_EQ(items(full), (std::vector{true, false, true, false}));
    EXPECT_EQ(items(roomy), (std::vector{false, false, false, false}));
    EXPECT_EQ(items(Row("127.0.0.4:27015", "Time out")), (std::vector{false, false, false, false}));

    f.alerts.WatchClicked(roomy);  // a disabled item's click does nothing
    EXPECT_FALSE(f.alerts.Watch().Watched("127.0.0.3:27015"));

    f.alerts.WatchClicked(full);
    EXPECT_EQ(items(full), (std::vector{true, true, true, false}));
    f.alerts.JoinClicked(full);
    EXPECT_EQ(items(full), (std::vector{true, true, true, true}));
    // A watched server with room again still shows its ticks, so they can be taken back.
    EXPECT_EQ(items(Row("127.0.0.2:27015", "15 / 16")), (std::vector{true, true, true, true}));
    f.alerts.JoinClicked(full);
    EXPECT_EQ(items(full), (std::vector{true, true, true, false}));
    f.alerts.WatchClicked(full);
    EXPECT_EQ(items(full), (std::vector{true, false, true, false}));
    // The second tick alone starts the watch with the join.
    f.alerts.JoinClicked(full);
    EXPECT_EQ(items(full), (std::vector{true, true, true, true}));
}

TEST(SlotAlerts, TellsOnceAndJoinsOnAClick) {
    Fixture f;
    const GridRow full = Row("127.0.0.2:27015", "16 / 16");
    f.alerts.WatchClicked(full);
    f.alerts.Refreshed({full});
    EXPECT_EQ(f.alerts.LastChannel(), SlotAlerts::Channel::None);
    f.alerts.Refreshed({Row("127.0.0.2:27015", "15 / 16")});
    // Offscreen there is no tray, and in the test's network namespace no
    // session bus: the window asks for attention.
    EXPECT_NE(f.alerts.LastChannel(), SlotAlerts::Channel::None);
    EXPECT_NE(f.alerts.LastChannel(), SlotAlerts::Channel::Tray);
    EXPECT_TRUE(f.joined.empty());
    EXPECT_FALSE(f.alerts.Watch().Watched("127.0.0.2:27015"));
    f.alerts.MessageClicked();
    EXPECT_EQ(f.joined, std::vector<std::string>{"127.0.0.2:27015"});
    f.alerts.MessageClicked();  // the news is acted on once
    EXPECT_EQ(f.joined.size(), 1u);
}

TEST(SlotAlerts, JoinAtOnceJoinsWithoutAClick) {
    Fixture f;
    const GridRow full = Row("127.0.0.2:27015", "16 / 16");
    f.alerts.JoinClicked(full);
    f.alerts.Refreshed({full, Row("127.0.0.3:27015", "2 / 16")});
    EXPECT_TRUE(f.joined.empty());
    f.alerts.Refreshed({Row("127.0.0.2:27015", "15 / 16")});
    EXPECT_EQ(f.joined, std::vector<std::string>{"127.0.0.2:27015"});
    f.alerts.MessageClicked();  // not a second join
    f.alerts.Refreshed({Row("127.0.0.2:27015", "14 / 16")});
    EXPECT_EQ(f.joined.size(), 1u);
}

// A watched row is marked in the grids; the row whose slot freed is marked
// apart until the user selects it or a refresh shows it full again.
TEST(SlotAlerts, MarksTheWatchedRowsAndTheNewsUntilSeen) {
    using K = ui::RowMark::Kind;
    const GridRow full = Row("127.0.0.2:27015", "16 / 16");
    const GridRow freed = Row("127.0.0.2:27015", "15 / 16");
    const GridRow other = Row("127.0.0.3:27015", "16 / 16");
    struct Case {
        const char* name;
        std::function<void(SlotAlerts&)> after;  // what follows the news
        K mark;
    };
    const Case cases[] = {
        {"news not looked at", [](SlotAlerts&) {}, K::News},
        {"the user selects the row", [&](SlotAlerts& a) { a.Selected(freed); }, K::None},
        {"the user selects another row", [&](SlotAlerts& a) { a.Selected(other); }, K::News},
        {"a refresh with room still", [&](SlotAlerts& a) { a.Refreshed({freed}); }, K::News},
        {"a refresh shows it full again", [&](SlotAlerts& a) { a.Refreshed({full}); }, K::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        EXPECT_EQ(f.MarkOf(full), K::None);
        f.alerts.WatchClicked(full);
        EXPECT_EQ(f.MarkOf(full), K::Watched);
        EXPECT_EQ(f.alerts.Mark(full).tip, Texts().sMarkWatchedSlot);
        EXPECT_EQ(f.MarkOf(other), K::None);
        const int changes = f.changes;
        f.alerts.Refreshed({freed});
        EXPECT_GT(f.changes, changes);  // the grids are told to draw the mark
        c.after(f.alerts);
        EXPECT_EQ(f.MarkOf(freed), c.mark);
        EXPECT_EQ(f.alerts.Mark(freed).tip, c.mark == K::News ? Texts().sMarkSlotFree : QString());
    }
}

// "Tell me when it answers / stops answering": the news when the row's state
// changes from the one it was watched in; a click joins a server that came up,
// not one that went away.
TEST(SlotAlerts, TellsWhenAWatchedServerAnswersOrStops) {
    const GridRow up = [] {
        GridRow row = Row("127.0.0.2:27015", "1 / 16");
        Cell(row, GridColumn::Ping) = "4";
        return row;
    }();
    const GridRow down = TimedOut("127.0.0.2:27015");
    struct Case {
        const char* name;
        GridRow watchedAs;
        GridRow then;
        bool clickJoins;
    };
    for (const Case& c : {Case{"a server being started", down, up, true},
                          Case{"a server that stops", up, down, false}}) {
        SCOPED_TRACE(c.name);
        Fixture f;
        QAction item;
        item.setCheckable(true);
        f.alerts.ShowAnswerItem(item, c.watchedAs);
        EXPECT_TRUE(item.isEnabled());
        EXPECT_FALSE(item.isChecked());
        f.alerts.AnswerClicked(c.watchedAs);
        f.alerts.ShowAnswerItem(item, c.watchedAs);
        EXPECT_TRUE(item.isChecked());
        EXPECT_EQ(f.alerts.Mark(c.watchedAs).tip, Texts().sMarkWatchedAnswers);
        f.alerts.Refreshed({c.watchedAs});
        EXPECT_EQ(f.alerts.LastChannel(), SlotAlerts::Channel::None);
        f.alerts.Refreshed({c.then});
        EXPECT_NE(f.alerts.LastChannel(), SlotAlerts::Channel::None);
        EXPECT_FALSE(f.alerts.Watch().WatchesAnswers("127.0.0.2:27015"));
        f.alerts.MessageClicked();
        EXPECT_EQ(f.joined.size(), c.clickJoins ? 1u : 0u);
    }
}

// The tray icon's tip names what is watched, the server's name as text, and
// keeps the news told in the tray until the user comes back to the window.
TEST(SlotAlerts, TheTrayTipSaysWhatIsWatchedAndTheNewsNotSeen) {
    Fixture f;
    const QString hostile = QStringLiteral("<img src=/dev/zero>");
    GridRow first = Row("127.0.0.2:27015", "16 / 16");
    Cell(first, GridColumn::Name) = hostile.toStdString();
    EXPECT_TRUE(f.alerts.TrayLines().IsEmpty());
    f.alerts.WatchClicked(first);
    f.alerts.AnswerClicked(TimedOut("127.0.0.3:27015"));  // no name yet: its address
    EXPECT_EQ(f.alerts.TrayLines().Plain(),
              QStringLiteral("Watching 2 servers: <img src=/dev/zero>, 127.0.0.3:27015"));
    EXPECT_FALSE(f.alerts.TrayLines().Rich().contains(QStringLiteral("<img")));

    f.inTray = true;
    Cell(first, GridColumn::Players) = "15 / 16";
    f.alerts.Refreshed({first});
    const QString told = f.alerts.TrayLines().Plain();
    EXPECT_TRUE(
        told.startsWith(QStringLiteral("Watching 1 server: 127.0.0.3:27015\nA slot is free: ")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(hostile)) << told.toStdString();
    f.alerts.WindowSeen();
    EXPECT_EQ(f.alerts.TrayLines().Plain(), QStringLiteral("Watching 1 server: 127.0.0.3:27015"));
}

// "Sound with the news": the program's own sound where the news comes without
// one (offscreen: the window's attention request), only when ticked.
TEST(SlotAlerts, TheNewsSoundsOnlyWhenTicked) {
    for (const bool sound : {false, true}) {
        SCOPED_TRACE(sound);
        Fixture f;
        f.sound = sound;
        f.alerts.WatchClicked(Row("127.0.0.2:27015", "16 / 16"));
        f.alerts.Refreshed({Row("127.0.0.2:27015", "16 / 16")});
        EXPECT_EQ(f.sounds, 0);
        f.alerts.Refreshed({Row("127.0.0.2:27015", "15 / 16")});
        EXPECT_EQ(f.sounds, sound ? 1 : 0);
    }
}

}  // namespace
}  // namespace vistral::app
