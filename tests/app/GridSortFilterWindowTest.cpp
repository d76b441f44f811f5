// Sorting and filtering through the main window's own grids, menus and status bar.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <algorithm>

#include "WindowFixture.h"
#include "app/Lang.h"
#include "app/MainF.h"
#include "query/ServerRow.h"
#include "query/StringList.h"
#include "ui/GridFilterField.h"
#include "ui/GridSortFilter.h"
#include "ui/ServerGridModel.h"

namespace vistral::app {
namespace {

using test::WaitUntil;

// Keeps the main window of the latest Start, so that a test can feed servers to its Scanner grid
// and read back the rows it shows. Fill and Shown go through that pointer, so Start must come
// before either of them; a second Start points them at the new window.
struct Window : test::WindowFixture {
    Tmain* main = nullptr;

    Tmain& Start() {
        main = &WindowFixture::Start();
        return *main;
    }
    // Servers found, then a tick: the Scanner grid shows them.
    void Fill(const std::vector<std::array<std::string, 4>>& servers) {
        // Fields not given here stay "0". Filling again with an address already found updates its
        // row instead of adding one: the refresh below fills the same three addresses and still
        // sees three rows.
        for (const auto& [address, name, players, max] : servers) {
            ServerFields f;
            f.texts.fill("0");
            f[Field::Address] = address;
            f[Field::Name] = name;
            f[Field::Players] = players;
            f[Field::Max] = max;
            StoreServerRow(main->Lists().found, JoinServerRow(f));
        }
        // The tick is called directly, so the test does not depend on when the window's own timer
        // fires.
        main->Timer1Timer();
        // The wait reads the model beneath the sorting and filtering, so it also ends for servers
        // that a tick hides. Column 4 holds the counts as one text: players "8" and max "8" are
        // awaited as "8 / 8".
        const ui::ServerGridModel* model = main->GridModel(0);
        // Until every server shows with these counts: an earlier refresh may stand there.
        WaitUntil([&] {
            return std::all_of(servers.begin(), servers.end(), [&](const auto& s) {
                for (int row = 0; row < model->rowCount(); ++row) {
                    if (model->RowAt(row)[0] == s[0] &&
                        model->RowAt(row)[4] == s[2] + " / " + s[3]) {
                        return true;
                    }
                }
                return false;
            });
        });
    }
    // Addresses from top to bottom as the view's own model gives them, thus after sorting and
    // filtering, unlike the rows Fill waits for.
    std::vector<std::string> Shown() const {
        const QAbstractItemModel* view = main->SG()->model();
        std::vector<std::string> shown;
        for (int row = 0; row < view->rowCount(); ++row) {
            shown.push_back(view->index(row, 0).data().toString().toStdString());
        }
        return shown;
    }
};

// "Сервер Друзей" in UTF-8.
const std::string kFriends =
    "\xD0\xA1\xD0\xB5\xD1\x80\xD0\xB2\xD0\xB5\xD1\x80 "
    "\xD0\x94\xD1\x80\xD1\x83\xD0\xB7\xD0\xB5\xD0\xB9";

TEST(GridSortFilterWindow, AFreshStartShowsTheStandardOrderWithNothingFiltered) {
    Window f;
    Tmain& w = f.Start();
    for (QTableView* grid : {w.SG(), w.sg2()}) {
        // A sort column of -1 means that no header has been chosen.
        EXPECT_EQ(ui::SortFilterOf(*grid)->sortColumn(), -1) << grid->objectName().toStdString();
        EXPECT_EQ(ui::SortFilterOf(*grid)->Filter(), ui::GridFilter{});
    }
    // isVisibleTo answers for the widget's own state, so the main window need not be on screen.
    EXPECT_FALSE(w.FilterField()->isVisibleTo(&w));
    EXPECT_FALSE(w.HiddenRowsLabel()->isVisibleTo(&w));
    for (QAction* tick : {w.Items().HideEmpty1, w.Items().HideFull1, w.Items().HidePassword1,
                          w.Items().CountBots1}) {
        EXPECT_TRUE(tick->isCheckable());
        EXPECT_FALSE(tick->isChecked());
    }
    // The expected order is the reverse of the order in which the servers are given, so rows left
    // as they came would fail.
    f.Fill({{"127.0.0.9:27015", "b", "1", "8"}, {"127.0.0.10:27015", "a", "5", "8"}});
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{"127.0.0.10:27015", "127.0.0.9:27015"}));
}

TEST(GridSortFilterWindow, SortTicksFilterAndTheHiddenCountThroughTheWindow) {
    Window f;
    Tmain& w = f.Start();
    f.Fill({{"127.0.0.9:27015", "Alpha", "8", "8"},
            {"127.0.0.10:27015", kFriends, "0", "8"},
            {"127.0.0.11:27015", "Gamma", "3", "8"}});
    // The header's signal stands in for a mouse click. The first click sorts upwards: 0, 3, 8
    // players.
    emit w.SG()->horizontalHeader()->sectionClicked(4);  // Players
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{"127.0.0.10:27015", "127.0.0.11:27015",
                                                   "127.0.0.9:27015"}));
    w.SG()->selectRow(1);
    // A refresh keeps the order and the chosen server.
    f.Fill({{"127.0.0.9:27015", "Alpha", "1", "8"},
            {"127.0.0.10:27015", kFriends, "0", "8"},
            {"127.0.0.11:27015", "Gamma", "3", "8"}});
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{"127.0.0.10:27015", "127.0.0.9:27015",
                                                   "127.0.0.11:27015"}));
    EXPECT_EQ(w.CurrentRow()[0], "127.0.0.11:27015");

    w.Items().HideEmpty1->trigger();
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{"127.0.0.9:27015", "127.0.0.11:27015"}));
    EXPECT_TRUE(w.HiddenRowsLabel()->isVisibleTo(&w));
    EXPECT_EQ(w.HiddenRowsLabel()->text(), QStringLiteral("Скрыто строк: 1"));
    // A change of language rewrites the count already on show, and English tells "1 row" from "2
    // rows".
    w.Items().nglish1->trigger();
    EXPECT_EQ(w.HiddenRowsLabel()->text(), QStringLiteral("1 row hidden"));
    w.Items().HideEmpty1->trigger();
    EXPECT_FALSE(w.HiddenRowsLabel()->isVisibleTo(&w));

    // Cyrillic text in another case finds the name; Escape clears and hides the field.
    w.Items().Filter1->trigger();
    EXPECT_TRUE(w.FilterField()->isVisibleTo(&w));
    w.FilterField()->setText(QString::fromUtf8("ДРУЗ"));
    EXPECT_EQ(f.Shown(), std::vector<std::string>{"127.0.0.10:27015"});
    EXPECT_EQ(w.HiddenRowsLabel()->text(), QStringLiteral("2 rows hidden"));
    w.Items().N5->trigger();
    EXPECT_EQ(w.HiddenRowsLabel()->text(), QStringLiteral("Скрыто строк: 2"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The event is sent straight to the field, so the field needs no keyboard focus.
    QApplication::sendEvent(w.FilterField(), &escape);
    EXPECT_FALSE(w.FilterField()->isVisibleTo(&w));
    // All three rows return, so the filter's text is cleared and not merely put out of sight.
    EXPECT_EQ(f.Shown().size(), 3u);
    EXPECT_FALSE(w.HiddenRowsLabel()->isVisibleTo(&w));
}

TEST(GridSortFilterWindow, TheTicksAreKeptInTheSettings) {
    Window f;
    f.Start().Items().HideFull1->trigger();
    // The settings must be saved before the second Start, which reads the tick back from them.
    f.main->SaveSettings();
    Tmain& w = f.Start();
    EXPECT_TRUE(w.Items().HideFull1->isChecked());
    EXPECT_FALSE(w.Items().HideEmpty1->isChecked());
    // The one tick governs both grids, so the Monitor grid is checked here and the Scanner grid
    // below, where 8 of 8 is hidden and 2 of 8 stays.
    EXPECT_TRUE(ui::SortFilterOf(*w.sg2())->Filter().hideFull);
    f.Fill({{"127.0.0.9:27015", "Alpha", "8", "8"}, {"127.0.0.10:27015", "Beta", "2", "8"}});
    EXPECT_EQ(f.Shown(), std::vector<std::string>{"127.0.0.10:27015"});
    EXPECT_EQ(w.HiddenRowsLabel()->text(), QStringLiteral("Скрыто строк: 1"));
}

// "Count bots apart" follows "Hide servers with a password" in the View menu,
// starts off, reaches both grids, and is kept in the settings.
TEST(GridSortFilterWindow, CountBotsApartIsAViewTickKeptInTheSettings) {
    Window f;
    Tmain& first = f.Start();
    QAction* tick = first.Items().CountBots1;
    ASSERT_NE(tick, nullptr);
    EXPECT_FALSE(tick->isChecked());
    EXPECT_EQ(tick->text(), QStringLiteral("Считать ботов отдельно"));
    const QMenu* view = first.findChild<QMenu*>(QStringLiteral("View1"));
    ASSERT_NE(view, nullptr);
    const QList<QAction*> items = view->actions();
    const auto after = items.indexOf(first.Items().HidePassword1);
    // indexOf gives -1 for a missing item, and the next check would then look at the menu's first
    // entry.
    ASSERT_GE(after, 0);
    EXPECT_EQ(items.value(after + 1), tick);
    tick->trigger();
    for (QTableView* grid : {first.SG(), first.sg2()}) {
        EXPECT_TRUE(ui::SortFilterOf(*grid)->Filter().countBotsApart);
        // The neighbouring setting stays off: this tick changes how players are counted and does
        // not turn on the hiding of empty servers.
        EXPECT_FALSE(ui::SortFilterOf(*grid)->Filter().hideEmpty);
    }
    f.main->SaveSettings();
    Tmain& w = f.Start();
    EXPECT_TRUE(w.Items().CountBots1->isChecked());
    EXPECT_TRUE(ui::SortFilterOf(*w.sg2())->Filter().countBotsApart);
    w.Items().nglish1->trigger();
    EXPECT_EQ(w.Items().CountBots1->text(), QStringLiteral("Count bots apart"));
}

}  // namespace
}  // namespace vistral::app
