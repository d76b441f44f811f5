// The news of a free slot on a watched full server, and the join it leads to,
// on a desktop without a tray (offscreen): the menu's ticks, one piece of news
// per freed slot, a join only on a click or where the watch asked for it.
#include <gtest/gtest.h>

#include <QAction>
#include <QSystemTrayIcon>
#include <QWidget>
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

struct Fixture {
    Fixture() { SetEnglish({}); }
    QWidget window;
    QSystemTrayIcon tray;
    std::vector<std::string> joined;
    bool inTray = false;
    SlotAlerts alerts{
        tray,
        window,
        {.join = [this](const GridRow& row) { joined.push_back(Cell(row, GridColumn::Address)); },
         .inTray = [this] { return inTray; },
         .trayBody = {}}};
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

}  // namespace
}  // namespace vistral::app
