// The player search through the real main window: the menu items open the
// window, a search asks the servers of the visible grid (fakehlds on
// 127.59.0.0/16, owned by this file), shows the players found with their
// servers, and a double click or Return on a result joins that server by the
// grid's launch. The window says when the search kept no more players.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QListWidget>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "../e2e/FakeHlds.h"
#include "WindowFixture.h"
#include "app/FriendNews.h"
#include "app/Lang.h"
#include "app/MainF.h"
#include "app/PlayerFinder.h"
#include "app/SlotAlerts.h"
#include "launch/GameLaunch.h"
#include "query/ServerRow.h"
#include "query/StringList.h"
#include "scan/WatchListFile.h"
#include "ui/FriendsDialog.h"
#include "ui/PlayerSearchWindow.h"
#include "ui/ServerGridModel.h"

namespace vistral::app {
namespace {

using test::RecordingProcesses;
using test::RecordingPrompts;
using test::TempDir;
using test::WaitUntil;

constexpr std::string_view kServers = R"(server 127.59.0.1 goldsrc
name Old School
folder valve
player 12 Привет
player 3 Bob the Builder

server 127.59.0.2 source
name Modern
folder cstrike
player 7 bobby
player 1 Алиса

server 127.59.0.3 silent
)";

// The row the scan would have stored for a server of kServers.
std::string Row(const char* address, const char* name, const char* folder, const char* engine) {
    ServerFields fields;
    fields.texts.fill("0");
    fields[Field::Address] = address;
    fields[Field::Name] = name;
    fields[Field::Folder] = folder;
    fields[Field::Players] = "2";
    fields[Field::Max] = "16";
    fields[Field::Engine] = engine;
    fields[Field::Password] = "0";
    return JoinServerRow(fields);
}

struct Fixture : test::WindowFixture {
    RecordingProcesses processes;
    ui::PlayerSearchWindow& search;

    explicit Fixture(bool russian)
        : WindowFixture({{"conf", "0"},
                         {"CDRun", "0"},
                         {"Path", "/games/hl_linux"},
                         {"Param", "-noauth"},
                         {"Path2", "/games/hl2_linux"},
                         {"Param2", "-novid"},
                         {"Rus", russian ? "1" : "0"}}),
          search(*Start().Windows().playerSearch) {
        processes.running = false;  // no game client to end first
        window->SetLaunchProcesses(processes);
    }
    ~Fixture() { window.reset(); }  // before the processes its launch was given

    // The Scanner grid shows the three servers, on `net` (each test its own).
    void FillGrid(const std::string& net = "127.59.0.") {
        window->Lists().found.Assign({});
        for (const std::string& row : {Row((net + "1:27015").c_str(), "Old School", "valve", "1"),
                                       Row((net + "2:27015").c_str(), "Modern", "cstrike", "2"),
                                       Row((net + "3:27015").c_str(), "Quiet", "cstrike", "1")}) {
            StoreServerRow(window->Lists().found, row);
        }
        window->Timer1Timer();
        ui::ServerGridModel* model = window->GridModel(0);
        WaitUntil([&] { return model->rowCount() == 3 && !model->RowAt(2)[0].empty(); });
        ASSERT_EQ(model->rowCount(), 3);
    }

    std::vector<QStringList> Results() const {
        std::vector<QStringList> rows;
        for (int r = 0; r < search.Results()->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 4; ++c) {
                cells << search.Results()->item(r, c)->text();
            }
            rows.push_back(cells);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

TEST(PlayerSearchWindow, EveryFindItemOpensTheWindowInBothLanguages) {
    for (const bool russian : {true, false}) {
        Fixture f(russian);
        const MenuItems& items = f.window->Items();
        const QString caption =
            russian ? QStringLiteral("Найти игрока...") : QStringLiteral("Find player...");
        for (QAction* item : {items.FindPlayer1, items.FindPlayer2}) {
            EXPECT_EQ(item->text(), caption);
            f.search.hide();
            item->trigger();
            EXPECT_TRUE(f.search.isVisible()) << item->objectName().toStdString();
        }
        EXPECT_EQ(items.FindPlayer1->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
        EXPECT_EQ(f.search.windowTitle(),
                  russian ? QStringLiteral("Поиск игрока") : QStringLiteral("Find player"));
        EXPECT_EQ(f.search.Results()->horizontalHeaderItem(0)->text(), Texts().sFindColPlayer);
        EXPECT_EQ(f.search.Results()->horizontalHeaderItem(2)->text(), Texts().sColServerName);
        // Modeless: the main window still takes input.
        EXPECT_FALSE(f.search.isModal());
    }
}

TEST(PlayerSearchWindow, ShowsThePlayersFoundAndJoinsTheServerOfAResult) {
    e2e::FakeHlds fake(kServers);
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    Fixture f(false);
    f.FillGrid();
    f.window->Items().FindPlayer1->trigger();
    f.search.FindText()->setText(QStringLiteral("BoB"));
    f.search.FindButton()->click();
    WaitUntil([&] { return !f.window->Finder()->Running(); }, std::chrono::seconds(10));
    EXPECT_EQ(f.Results(), (std::vector<QStringList>{
                               {"Bob the Builder", "3", "Old School", "127.59.0.1:27015"},
                               {"bobby", "7", "Modern", "127.59.0.2:27015"},
                           }));
    EXPECT_EQ(f.search.Status()->text(), QStringLiteral("2 of 3 servers answered"));

    // Cyrillic, case ignored, started by Return in the text field. The cycle
    // may have emptied the grid meanwhile (its sweep finds none of these).
    f.FillGrid();
    f.search.FindText()->setText(QStringLiteral("ПРИВ"));
    QTest::keyClick(f.search.FindText(), Qt::Key_Return);
    WaitUntil([&] { return !f.window->Finder()->Running(); }, std::chrono::seconds(10));
    ASSERT_EQ(f.Results(), (std::vector<QStringList>{
                               {"Привет", "12", "Old School", "127.59.0.1:27015"},
                           }));

    // A double click joins the GoldSrc server; Return on a row the Source one.
    QTableWidget* results = f.search.Results();
    const QRect cell = results->visualItemRect(results->item(0, 0));
    // The press and release a double click starts with, then the second press.
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(results->viewport(), Qt::LeftButton, {}, cell.center());
    WaitUntil([&] { return !f.processes.started.empty(); }, std::chrono::seconds(10));
    ASSERT_EQ(f.processes.started.size(), 1u) << f.prompts.shown.join("|").toStdString();
    EXPECT_EQ(f.processes.started[0],
              (std::vector<std::string>{"/games/hl_linux", "-game", "valve", "-noauth", "+connect",
                                        "127.59.0.1:27015"}));

    f.FillGrid();
    f.search.FindText()->setText(QStringLiteral("АЛИ"));
    f.search.FindButton()->click();
    WaitUntil([&] { return !f.window->Finder()->Running(); }, std::chrono::seconds(10));
    ASSERT_EQ(results->rowCount(), 1);
    EXPECT_EQ(results->item(0, 0)->text(), QStringLiteral("Алиса"));
    results->setFocus();
    results->setCurrentCell(0, 0);
    QTest::keyClick(results, Qt::Key_Return);
    WaitUntil([&] { return f.processes.started.size() == 2; }, std::chrono::seconds(10));
    ASSERT_EQ(f.processes.started.size(), 2u);
    EXPECT_EQ(f.processes.started[1],
              (std::vector<std::string>{"/games/hl2_linux", "-game", "cstrike", "-novid",
                                        "+connect", "127.59.0.2:27015"}));
}

// A result's player added to the friends from the search's menu is kept in
// the friends file; with the tick on, friends found among the shown servers'
// players are told of, and the news's click joins their server.
TEST(PlayerSearchWindow, AFriendAddedFromTheResultsIsLookedForAndJoined) {
    // kServers on a subnet of this test's own.
    std::string servers(kServers);
    for (std::size_t at; (at = servers.find("127.59.0.")) != std::string::npos;) {
        servers.replace(at, 9, "127.59.3.");
    }
    e2e::FakeHlds fake(servers);
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    Fixture f(false);
    f.FillGrid("127.59.3.");
    f.window->Items().FindPlayer1->trigger();
    f.search.FindText()->setText(QStringLiteral("bobby"));
    f.search.FindButton()->click();
    WaitUntil([&] { return !f.window->Finder()->Running(); }, std::chrono::seconds(10));
    ASSERT_EQ(f.search.Results()->rowCount(), 1);
    f.search.Results()->setCurrentCell(0, 0);
    EXPECT_EQ(f.search.AddFriendItem()->text(), QStringLiteral("Add to friends"));
    f.search.AddFriendItem()->trigger();
    EXPECT_EQ(f.window->Friends().Friends(), (std::vector<Friend>{{"bobby", true}}));
    QFile file(f.temp.Path("friends.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("whole\tbobby\n"));
    EXPECT_FALSE(f.window->Friends().Running());  // not until the tick is on

    // The result's server goes to the watch list, once.
    EXPECT_EQ(f.search.AddWatchItem()->text(), QStringLiteral("Add to watch list"));
    for (int twice = 0; twice < 2; ++twice) {
        f.search.AddWatchItem()->trigger();
    }
    const auto listed = LoadWatchList(f.temp.Path("servers.scn").toStdString());
    ASSERT_TRUE(listed);
    EXPECT_EQ(std::count(listed->begin(), listed->end(), "127.59.3.2:27015"), 1);

    // The friends window lists it; a part of a Cyrillic name is added there.
    f.window->Items().Friends1->trigger();
    ui::FriendsDialog& friends = f.window->FriendsWindow();
    friends.NewName()->setText(QStringLiteral("ПРИВ"));
    friends.WholeName()->setChecked(false);
    friends.AddButton()->click();
    ASSERT_EQ(friends.List()->count(), 2);
    EXPECT_EQ(friends.List()->item(1)->text(), QStringLiteral("ПРИВ (part of a name)"));
    friends.List()->setCurrentRow(1);
    friends.RemoveButton()->click();
    ASSERT_EQ(friends.List()->count(), 1);
    EXPECT_EQ(friends.List()->item(0)->text(), QStringLiteral("bobby (whole name)"));
    EXPECT_EQ(f.window->Friends().Friends(), (std::vector<Friend>{{"bobby", true}}));

    f.FillGrid("127.59.3.");
    f.window->Items().FriendNews1->trigger();
    EXPECT_TRUE(f.window->Friends().Running());
    ASSERT_TRUE(
        WaitUntil([&] { return f.window->Alerts().LastChannel() != SlotAlerts::Channel::None; },
                  std::chrono::seconds(10)) < std::chrono::seconds(10));
    f.window->Alerts().MessageClicked();
    WaitUntil([&] { return !f.processes.started.empty(); }, std::chrono::seconds(10));
    ASSERT_EQ(f.processes.started.size(), 1u);
    EXPECT_EQ(f.processes.started[0].back(), "127.59.3.2:27015");
    f.window->Items().FriendNews1->trigger();
    EXPECT_FALSE(f.window->Friends().Running());
}

TEST(PlayerSearchWindow, SaysWhenTheSearchKeptNoMorePlayersInBothLanguages) {
    // Four servers full of players and one whose name is longer than a search keeps.
    const std::string longName = "Long" + std::string(2 * kLongestPlayerName, 'x');
    e2e::FakeHlds fake(
        "servers 127.59.1.1 4 goldsrc\nname Crowded {n}\nfill_players 255\n\n"
        "server 127.59.1.5 goldsrc\nname Long\nplayer 1 " +
        longName + "\n");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    std::vector<GridRow> rows;
    for (int n = 1; n <= 5; ++n) {
        GridRow row;
        Cell(row, GridColumn::Address) = "127.59.1." + std::to_string(n) + ":27015";
        Cell(row, GridColumn::Name) = "Crowded";
        rows.push_back(row);
    }
    struct Case {
        Language language;
        QString cut;    // after 1,021 players found, 1,000 kept
        QString whole;  // after one found
    };
    const Case cases[]{
        {Language::English, QStringLiteral("5 of 5 servers answered; first 1,000 players shown"),
         QStringLiteral("5 of 5 servers answered")},
        {Language::Russian,
         QStringLiteral("Ответили 5 из 5 серверов; показано первых игроков: 1\u00A0000"),
         QStringLiteral("Ответили 5 из 5 серверов")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cut.toStdString());
        c.language == Language::Russian ? SetRussian({}) : SetEnglish({});
        ui::PlayerSearchWindow window;
        PlayerFinder finder(window, {.rows = [&rows] { return rows; }, .join = {}},
                            {.mostPlayers = 1000});
        finder.Open();
        finder.Search(QString());
        WaitUntil([&] { return !finder.Running(); }, std::chrono::seconds(10));
        EXPECT_EQ(window.Results()->rowCount(), 1000);
        EXPECT_EQ(window.Status()->text().toStdString(), c.cut.toStdString());

        // A new search that keeps every player it finds says nothing more.
        finder.Search(QStringLiteral("longx"));
        WaitUntil([&] { return !finder.Running(); }, std::chrono::seconds(10));
        EXPECT_EQ(window.Status()->text().toStdString(), c.whole.toStdString());
        ASSERT_EQ(window.Results()->rowCount(), 1);
        // The name shows its first characters and an ellipsis, as a grid cell does.
        const QString shown = window.Results()->item(0, 0)->text();
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(QString::fromStdString(longName).startsWith(shown.chopped(1)));
        EXPECT_LE(shown.toUtf8().size(), kLongestPlayerName);
    }
}

// The close stops what the window asks on its own, not only the scan: a
// search of servers that never answer and the friends' lookout end with it.
TEST(PlayerSearchWindow, TheCloseStopsTheSearchAndTheFriendsLookout) {
    Fixture f(false);
    f.FillGrid("127.59.4.");  // nothing answers there
    f.window->FriendsChanged({{"nobody", true}});
    f.window->Items().FriendNews1->trigger();
    f.window->Items().FindPlayer1->trigger();
    f.search.FindText()->setText(QStringLiteral("bob"));
    f.search.FindButton()->click();
    ASSERT_TRUE(f.window->Finder()->Running());
    ASSERT_TRUE(f.window->Friends().Running());
    f.window->close();
    EXPECT_FALSE(f.window->Finder()->Running());
    EXPECT_FALSE(f.window->Friends().Running());
}

// The results sort by a header's click: scores and addresses as numbers, up
// then down; results that come in later take their place in the order, and a
// join still finds the result of its row.
TEST(PlayerSearchWindow, ResultsSortScoresAndAddressesAsNumbers) {
    ui::PlayerSearchWindow window;
    std::vector<int> joined;
    window.SetHooks({.search = nullptr,
                     .join = [&](int result) { joined.push_back(result); },
                     .addFriend = nullptr});
    window.SetTexts({"Player", "Score", "Server", "Address", "%1 of %2", "", "", ""});
    window.Begin(3);
    window.AddResult(0, "ann", 9, "A", "127.0.0.10:27015");
    window.AddResult(1, "bob", 100, "B", "127.0.0.9:27015");
    window.AddResult(2, "cid", 10, "C", "127.0.0.100:27015");
    window.show();
    QTableWidget* results = window.Results();
    const auto column = [&](int c) {
        QStringList cells;
        for (int r = 0; r < results->rowCount(); ++r) {
            cells << results->item(r, c)->text();
        }
        return cells;
    };
    const auto click = [&](int c) {
        QHeaderView* header = results->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(c) + 5, 5));
    };
    EXPECT_EQ(column(0), (QStringList{"ann", "bob", "cid"}));  // as they came
    click(1);
    EXPECT_EQ(column(1), (QStringList{"9", "10", "100"}));
    click(1);
    EXPECT_EQ(column(1), (QStringList{"100", "10", "9"}));
    click(3);
    EXPECT_EQ(column(3), (QStringList{"127.0.0.9:27015", "127.0.0.10:27015", "127.0.0.100:27015"}));
    click(1);
    window.AddResult(3, "dan", 50, "D", "127.0.0.1:27015");
    WaitUntil([&] { return column(1) == QStringList{"9", "10", "50", "100"}; });
    EXPECT_EQ(column(1), (QStringList{"9", "10", "50", "100"}));
    results->setFocus();
    results->setCurrentCell(3, 0);
    QTest::keyClick(results, Qt::Key_Return);
    EXPECT_EQ(joined, std::vector<int>{1});  // bob's, 100
}

// Ctrl+F again selects the last search's text, so that typing replaces it;
// Escape closes the window; it goes to the tray with the main window and
// comes back with it.
TEST(PlayerSearchWindow, TheWindowsKeysAndTheTray) {
    Fixture f(false);
    f.window->show();
    f.window->Items().FindPlayer1->trigger();
    f.search.FindText()->setText(QStringLiteral("bob"));
    f.search.hide();
    f.window->Items().FindPlayer1->trigger();
    EXPECT_EQ(f.search.FindText()->selectedText(), QStringLiteral("bob"));
    QApplication::setActiveWindow(&f.search);
    QTest::keyClick(f.search.FindText(), Qt::Key_Escape);
    EXPECT_FALSE(f.search.isVisible());

    f.window->Items().FindPlayer1->trigger();
    f.window->ApplicationEvents1Minimize();
    EXPECT_FALSE(f.search.isVisible());
    f.window->TrayIcon1DblClick();
    EXPECT_TRUE(f.search.isVisible());
    // Closed before, it stays closed.
    f.search.close();
    f.window->ApplicationEvents1Minimize();
    f.window->TrayIcon1DblClick();
    EXPECT_FALSE(f.search.isVisible());
}

}  // namespace
}  // namespace vistral::app
