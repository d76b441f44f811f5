// Sorting a server grid by a column and filtering its rows, through the grid
// as the main window builds it.
#include "ui/GridSortFilter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <algorithm>

#include "ServerGridFixture.h"
#include "query/ServerRow.h"
#include "query/StandardOrder.h"
#include "ui/GridColumns.h"
#include "ui/ServerGridModel.h"
#include "ui/ServerGridView.h"

namespace vistral::ui {
namespace {

struct Srv {
    std::string address, name, map, game, players, max, ping, password = "0", bots = "";
};

ServerRow RowOf(const Srv& s) {
    ServerFields f;
    f.texts.fill("1");
    f[Field::Address] = s.address;
    f[Field::Name] = s.name;
    f[Field::Map] = s.map;
    f[Field::Game] = s.game;
    f[Field::Players] = s.players;
    f[Field::Max] = s.max;
    f[Field::Ping] = s.ping;
    f[Field::Password] = s.password;
    f[Field::Bots] = s.bots;
    return JoinServerRow(f);
}

// The grid's content as a refresh computes it: the rows in the standard order.
std::vector<GridRow> Content(const std::vector<Srv>& servers) {
    std::vector<std::string> rows;
    for (const Srv& s : servers) {
        rows.push_back(RowOf(s));
    }
    std::sort(rows.begin(), rows.end(), StandardLess);
    return ScannerGrid(rows, test::Headers());
}

// A grid built as the main window builds SG, shown, with its sort and filter.
struct SortedGrid : test::GridUnderTest {
    GridSortFilter* proxy;
    SortedGrid() : test::GridUnderTest(true), proxy(InstallGridSortFilter(grid.get())) {
        grid->show();
        QApplication::processEvents();
    }
    // The cells of a column as the view shows them, top to bottom: by default
    // the addresses.
    std::vector<std::string> Shown(GridColumn column = GridColumn::Address) const {
        std::vector<std::string> shown;
        for (int row = 0; row < proxy->rowCount(); ++row) {
            shown.push_back(proxy->index(row, ColumnIndex(column)).data().toString().toStdString());
        }
        return shown;
    }
    void ClickHeader(int column) {
        QHeaderView* header = grid->horizontalHeader();
        const QPointF at(header->sectionViewportPosition(column) + 5, 5);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(header->viewport(), &event);
        }
    }
};

const std::vector<Srv> kServers{
    {"127.0.0.10:27015", "Zeta", "de_dust2", "Counter-Strike", "3", "16", "40"},
    {"127.0.0.9:27015", "alpha", "cs_italy", "Counter-Strike", "16", "16", "7"},
    {"127.0.0.100:27015", "Beta", "crossfire", "Half-Life", "0", "16", "Time out"},
    {"127.0.0.9:1025", "Gamma", "de_aztec", "Team Fortress", "12", "32", "120", "1"},
};

TEST(GridSortFilter, AHeaderClickSortsThenReversesThenRestoresTheStandardOrder) {
    struct Case {
        GridColumn column;
        std::vector<std::string> ascending;
    };
    // The standard order compares whole rows: "10:" before "100", "9" after both.
    const std::vector<std::string> standard{"127.0.0.10:27015", "127.0.0.100:27015",
                                            "127.0.0.9:1025", "127.0.0.9:27015"};
    const Case cases[] = {
        // By the four numbers, then the port: not as text.
        {GridColumn::Address,
         {"127.0.0.9:1025", "127.0.0.9:27015", "127.0.0.10:27015", "127.0.0.100:27015"}},
        // Players by count: 0, 3, 12, 16.
        {GridColumn::Players,
         {"127.0.0.100:27015", "127.0.0.10:27015", "127.0.0.9:1025", "127.0.0.9:27015"}},
        // Ping by value; "Time out" has none and comes last either way.
        {GridColumn::Ping,
         {"127.0.0.9:27015", "127.0.0.10:27015", "127.0.0.9:1025", "127.0.0.100:27015"}},
        // Names without regard to case.
        {GridColumn::Name,
         {"127.0.0.9:27015", "127.0.0.100:27015", "127.0.0.9:1025", "127.0.0.10:27015"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ColumnIndex(c.column));
        SortedGrid t;
        ApplyGridContent(*t.grid, *t.model, Content(kServers));
        ASSERT_EQ(t.Shown(), standard);
        t.ClickHeader(ColumnIndex(c.column));
        EXPECT_EQ(t.Shown(), c.ascending);
        t.ClickHeader(ColumnIndex(c.column));
        std::vector<std::string> descending = c.ascending;
        std::reverse(descending.begin(), descending.end());
        if (c.column == GridColumn::Ping) {
            std::rotate(descending.begin(), descending.begin() + 1, descending.end());
        }
        EXPECT_EQ(t.Shown(), descending);
        t.ClickHeader(ColumnIndex(c.column));
        EXPECT_EQ(t.Shown(), standard);
        EXPECT_EQ(t.proxy->sortColumn(), -1);
    }
}

TEST(GridSortFilter, TheSortedColumnSaysSoInItsCaption) {
    SortedGrid t;
    ApplyGridContent(*t.grid, *t.model, Content(kServers));
    const auto caption = [&](int c) {
        return t.proxy->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    };
    EXPECT_EQ(caption(4), "Players");
    t.ClickHeader(4);
    EXPECT_EQ(caption(4), QString::fromUtf8("Players \u25B2"));
    EXPECT_EQ(caption(0), "Address");
    t.ClickHeader(4);
    EXPECT_EQ(caption(4), QString::fromUtf8("Players \u25BC"));
    t.ClickHeader(4);
    EXPECT_EQ(caption(4), "Players");
}

// The chosen server stays selected when the rows move under it: by a sort, and
// by a refresh whose new counts reorder the sorted rows.
TEST(GridSortFilter, TheSelectionStaysOnItsServerAcrossASortAndARefresh) {
    SortedGrid t;
    ApplyGridContent(*t.grid, *t.model, Content(kServers));
    t.grid->selectRow(0);  // 127.0.0.10:27015 in the standard order
    ASSERT_EQ(SelectedAddress(*t.grid, *t.model), "127.0.0.10:27015");
    t.ClickHeader(ColumnIndex(GridColumn::Players));
    EXPECT_EQ(SelectedAddress(*t.grid, *t.model), "127.0.0.10:27015");
    EXPECT_EQ(t.grid->selectionModel()->selectedRows().at(0).row(), 1);

    std::vector<Srv> later = kServers;
    later[0].players = "15";  // now second from the bottom
    ApplyGridContent(*t.grid, *t.model, Content(later));
    EXPECT_EQ(t.Shown(), (std::vector<std::string>{"127.0.0.100:27015", "127.0.0.9:1025",
                                                   "127.0.0.10:27015", "127.0.0.9:27015"}));
    EXPECT_EQ(SelectedAddress(*t.grid, *t.model), "127.0.0.10:27015");
    EXPECT_EQ(t.grid->selectionModel()->selectedRows().at(0).row(), 2);
    // The commands act on the model's row of that server.
    EXPECT_EQ(Cell(t.model->RowAt(SelectedRow(*t.grid)), GridColumn::Address), "127.0.0.10:27015");
}

TEST(GridSortFilter, TheFilterShowsMatchingRowsAndCountsTheHidden) {
    // "Сервер Друзей" in UTF-8 and the same name in Windows-1251.
    const std::string utf8 =
        "\xD0\xA1\xD0\xB5\xD1\x80\xD0\xB2\xD0\xB5\xD1\x80 "
        "\xD0\x94\xD1\x80\xD1\x83\xD0\xB7\xD0\xB5\xD0\xB9";
    const std::string cp1251 = "\xD1\xE5\xF0\xE2\xE5\xF0 \xC4\xF0\xF3\xE7\xE5\xE9";
    std::vector<Srv> servers = kServers;
    servers.push_back({"127.0.0.20:27015", utf8, "de_dust", "CS", "0", "8", "5"});
    servers.push_back({"127.0.0.21:27015", cp1251, "de_nuke", "CS", "8", "8", "5", "1"});
    // One below its maximum: not full.
    servers.push_back({"127.0.0.22:27015", "Nearly", "cs_assault", "CS", "15", "16", "9"});
    struct Case {
        const char* what;
        GridFilter filter;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"nothing",
         {},
         {"127.0.0.10:27015", "127.0.0.100:27015", "127.0.0.20:27015", "127.0.0.21:27015",
          "127.0.0.22:27015", "127.0.0.9:1025", "127.0.0.9:27015"}},
        {"Cyrillic in another case, in either encoding",
         {.text = QString::fromUtf8("дРУЗЕЙ")},
         {"127.0.0.20:27015", "127.0.0.21:27015"}},
        {"a map, Latin in another case",
         {.text = "DE_DUST"},
         {"127.0.0.10:27015", "127.0.0.20:27015"}},
        {"a game", {.text = "fortress"}, {"127.0.0.9:1025"}},
        {"part of an address", {.text = ":1025"}, {"127.0.0.9:1025"}},
        {"no empty servers",
         {.text = {}, .hideEmpty = true},
         {"127.0.0.10:27015", "127.0.0.21:27015", "127.0.0.22:27015", "127.0.0.9:1025",
          "127.0.0.9:27015"}},
        {"no full servers",
         {.text = {}, .hideFull = true},
         {"127.0.0.10:27015", "127.0.0.100:27015", "127.0.0.20:27015", "127.0.0.22:27015",
          "127.0.0.9:1025"}},
        {"no password",
         {.text = {}, .hidePassword = true},
         {"127.0.0.10:27015", "127.0.0.100:27015", "127.0.0.20:27015", "127.0.0.22:27015",
          "127.0.0.9:27015"}},
        {"text and ticks together",
         {.text = "de_", .hideEmpty = true, .hideFull = true},
         {"127.0.0.10:27015", "127.0.0.9:1025"}},
        // Zeta's name and map, end to start.
        {"not across two cells", {.text = "zetade"}, {}},
    };
    const std::vector<GridRow> content = Content(servers);
    for (const Case& c : cases) {
        // The texts searched come with the refresh, or are made by the grid.
        for (const bool prepared : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (prepared ? ", prepared" : ""));
            SortedGrid t;
            const auto refresh = [&] {
                ApplyGridContent(*t.grid, *t.model, content,
                                 prepared ? PrepareRows(content, {}) : PreparedRows{});
            };
            refresh();
            t.proxy->SetFilter(c.filter);
            EXPECT_EQ(t.Shown(), c.shown);
            EXPECT_EQ(t.proxy->HiddenRows(), 7 - static_cast<int>(c.shown.size()));
            // A refresh keeps the filter.
            refresh();
            EXPECT_EQ(t.Shown(), c.shown);
        }
    }
}

// Counting bots apart, the players cell shows the humans where the reply
// counted the bots, "Hide empty" hides a server of bots alone, and a server
// whose slots bots fill is not full; without it the grid is as it was.
TEST(GridSortFilter, BotsApartShowTheHumansAndAServerOfBotsAloneIsEmpty) {
    const std::vector<Srv> servers{
        {"127.0.0.2:27015", "Bots only", "m", "g", "4", "16", "5", "0", "4"},
        {"127.0.0.3:27015", "Mixed", "m", "g", "12", "16", "5", "0", "4"},
        {"127.0.0.4:27015", "Not counted", "m", "g", "10", "16", "5", "0", ""},
        {"127.0.0.5:27015", "Empty", "m", "g", "0", "16", "5", "0", "0"},
        {"127.0.0.6:27015", "Bots fill it", "m", "g", "16", "16", "5", "0", "10"},
        {"127.0.0.7:27015", "Full", "m", "g", "16", "16", "5", "0", "0"},
    };
    struct Case {
        const char* what;
        GridFilter filter;
        std::vector<std::string> players;  // the cells shown, top to bottom
        std::vector<std::string> hidden;
    };
    const Case cases[] = {
        {"bots with the players",
         {},
         {"4 / 16", "12 / 16", "10 / 16", "0 / 16", "16 / 16", "16 / 16"},
         {}},
        {"bots apart",
         {.text = {}, .countBotsApart = true},
         {"0 / 16", "8 / 16", "10 / 16", "0 / 16", "6 / 16", "16 / 16"},
         {}},
        {"no empty servers",
         {.text = {}, .hideEmpty = true},
         {"4 / 16", "12 / 16", "10 / 16", "16 / 16", "16 / 16"},
         {"127.0.0.5:27015"}},
        {"no empty servers, bots apart",
         {.text = {}, .hideEmpty = true, .countBotsApart = true},
         {"8 / 16", "10 / 16", "6 / 16", "16 / 16"},
         {"127.0.0.2:27015", "127.0.0.5:27015"}},
        {"no full servers",
         {.text = {}, .hideFull = true},
         {"4 / 16", "12 / 16", "10 / 16", "0 / 16"},
         {"127.0.0.6:27015", "127.0.0.7:27015"}},
        {"no full servers, bots apart",
         {.text = {}, .hideFull = true, .countBotsApart = true},
         {"0 / 16", "8 / 16", "10 / 16", "0 / 16", "6 / 16"},
         {"127.0.0.7:27015"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SortedGrid t;
        ApplyGridContent(*t.grid, *t.model, Content(servers));
        t.proxy->SetFilter(c.filter);
        EXPECT_EQ(t.Shown(GridColumn::Players), c.players);
        std::vector<std::string> hidden;
        for (const Srv& s : servers) {
            const std::vector<std::string> shown = t.Shown();
            if (std::find(shown.begin(), shown.end(), s.address) == shown.end()) {
                hidden.push_back(s.address);
            }
        }
        EXPECT_EQ(hidden, c.hidden);
        // The model's cell is the reply's: only the view shows the humans.
        EXPECT_EQ(Cell(t.model->RowAt(0), GridColumn::Players), "4 / 16");
    }
}

// The tick's change shows at once, and the players sort as they show.
TEST(GridSortFilter, BotsApartSortByTheHumansAndTheTickTakesEffectAtOnce) {
    SortedGrid t;
    ApplyGridContent(*t.grid, *t.model,
                     Content({{"127.0.0.2:27015", "A", "m", "g", "9", "16", "5", "0", "9"},
                              {"127.0.0.3:27015", "B", "m", "g", "5", "16", "5", "0", "0"},
                              {"127.0.0.4:27015", "C", "m", "g", "12", "16", "5", "0", "1"}}));
    t.ClickHeader(ColumnIndex(GridColumn::Players));
    EXPECT_EQ(t.Shown(),
              (std::vector<std::string>{"127.0.0.3:27015", "127.0.0.2:27015", "127.0.0.4:27015"}));
    t.proxy->SetFilter({.text = {}, .countBotsApart = true});
    EXPECT_EQ(t.Shown(),
              (std::vector<std::string>{"127.0.0.2:27015", "127.0.0.3:27015", "127.0.0.4:27015"}));
    EXPECT_EQ(t.Shown(GridColumn::Players),
              (std::vector<std::string>{"0 / 16", "5 / 16", "11 / 16"}));
    EXPECT_EQ(t.proxy->HiddenRows(), 0);
    t.proxy->SetFilter({});
    EXPECT_EQ(t.Shown(GridColumn::Players),
              (std::vector<std::string>{"5 / 16", "9 / 16", "12 / 16"}));
}

// A watch-list entry without a reply has no counts to judge: the ticks keep it.
TEST(GridSortFilter, TheTicksKeepRowsWithoutAReply) {
    SortedGrid t;
    t.model->SetContent(MonitorGrid({"127.0.0.9:27015", "cs.example.net:27015"},
                                    {RowOf({"127.0.0.9:27015", "A", "m", "g", "0", "8", "5"})},
                                    test::Headers()));
    t.proxy->SetFilter({.text = {}, .hideEmpty = true, .hideFull = true, .hidePassword = true});
    EXPECT_EQ(t.Shown(), std::vector<std::string>{"cs.example.net:27015"});
    // With no row shown the grid's commands have no row.
    t.proxy->SetFilter({.text = "nothing like it"});
    EXPECT_EQ(SelectedRow(*t.grid), -1);
    EXPECT_EQ(Cell(t.model->RowAt(SelectedRow(*t.grid)), GridColumn::Address), "");
}

// The empty row of a grid without servers is no server: no filter hides it.
TEST(GridSortFilter, NoFilterHidesTheEmptyRowOfAGridWithoutServers) {
    const std::vector<GridRow> content = ScannerGrid({}, test::Headers());
    const GridFilter filters[] = {
        {.text = "zeta"},
        {.text = {}, .hideEmpty = true, .hideFull = true, .hidePassword = true},
        {.text = "zeta", .hideEmpty = true},
    };
    for (const GridFilter& filter : filters) {
        for (const bool prepared : {false, true}) {
            SCOPED_TRACE(filter.text.toStdString() + (prepared ? ", prepared" : ""));
            SortedGrid t;
            ApplyGridContent(*t.grid, *t.model, content,
                             prepared ? PrepareRows(content, {}) : PreparedRows{});
            t.proxy->SetFilter(filter);
            EXPECT_EQ(t.proxy->rowCount(), 1);
            EXPECT_EQ(t.proxy->HiddenRows(), 0);
        }
    }
}

// Rows of equal count keep the standard order in a sorted grid, up or down,
// when a filter hides some of them and lets them through again.
TEST(GridSortFilter, EqualCellsKeepTheStandardOrderAfterAFilterIsErased) {
    // Three servers of each count, their names telling the groups apart.
    std::vector<Srv> servers;
    for (const char* last : {"1", "2", "3", "4", "14", "24", "42", "142", "242"}) {
        const int group = std::stoi(last) % 3;
        servers.push_back({std::string("127.0.0.") + last + ":27015",
                           group == 0   ? "Red"
                           : group == 1 ? "Green"
                                        : "Blue",
                           "de_dust2", "Counter-Strike", std::to_string(group * 4), "16", "10"});
    }
    const std::vector<GridRow> content = Content(servers);
    struct Case {
        const char* what;
        Qt::SortOrder order;
        GridFilter filter;
    };
    const Case cases[] = {
        // Part of each group: the addresses with a 4.
        {"up, a text", Qt::AscendingOrder, {.text = "4"}},
        {"down, a text", Qt::DescendingOrder, {.text = ".2"}},
        {"up, empty servers hidden", Qt::AscendingOrder, {.text = {}, .hideEmpty = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SortedGrid t;
        ApplyGridContent(*t.grid, *t.model, content);
        const int players = ColumnIndex(GridColumn::Players);
        t.ClickHeader(players);
        if (c.order == Qt::DescendingOrder) {
            t.ClickHeader(players);
        }
        // What the view must show: the standard order, sorted stably by count.
        std::vector<GridRow> expected(content.begin() + 1, content.end());
        std::stable_sort(expected.begin(), expected.end(), [&](const GridRow& a, const GridRow& b) {
            const int left = std::stoi(Cell(a, GridColumn::Players));
            const int right = std::stoi(Cell(b, GridColumn::Players));
            return c.order == Qt::AscendingOrder ? left < right : left > right;
        });
        std::vector<std::string> addresses;
        for (const GridRow& row : expected) {
            addresses.push_back(Cell(row, GridColumn::Address));
        }
        ASSERT_EQ(t.Shown(), addresses);
        ApplyGridFilter(*t.grid, *t.model, c.filter);
        ASSERT_LT(t.proxy->rowCount(), 9);
        ApplyGridFilter(*t.grid, *t.model, {});
        EXPECT_EQ(t.Shown(), addresses);
    }
}

// A selected server the filter hides is not selected any more, and no other
// row stands in for it: the commands find no row. It is selected again when
// it shows, across a refresh in between; a row chosen meanwhile wins.
TEST(GridSortFilter, AHiddenSelectionIsDroppedAndComesBackWithItsServer) {
    SortedGrid t;
    ApplyGridContent(*t.grid, *t.model, Content(kServers));
    const auto selectAddress = [&](const std::string& address) {
        for (int row = 0; row < t.proxy->rowCount(); ++row) {
            if (t.proxy->index(row, 0).data().toString().toStdString() == address) {
                t.grid->selectRow(row);
            }
        }
        ASSERT_EQ(SelectedAddress(*t.grid, *t.model), address);
    };
    selectAddress("127.0.0.9:27015");  // alpha
    ApplyGridFilter(*t.grid, *t.model, {.text = "zeta"});
    EXPECT_FALSE(t.grid->selectionModel()->hasSelection());
    EXPECT_FALSE(t.grid->selectionModel()->currentIndex().isValid());
    EXPECT_EQ(SelectedRow(*t.grid), -1);
    EXPECT_EQ(HighlightedRow(*t.grid), -1);

    ApplyGridContent(*t.grid, *t.model, Content(kServers));
    EXPECT_EQ(SelectedRow(*t.grid), -1);
    ApplyGridFilter(*t.grid, *t.model, {});
    EXPECT_EQ(SelectedAddress(*t.grid, *t.model), "127.0.0.9:27015");
    EXPECT_EQ(Cell(t.model->RowAt(HighlightedRow(*t.grid)), GridColumn::Address),
              "127.0.0.9:27015");

    ApplyGridFilter(*t.grid, *t.model, {.text = "a"});  // Zeta, alpha, Beta, Gamma: all
    EXPECT_EQ(SelectedAddress(*t.grid, *t.model), "127.0.0.9:27015");
    ApplyGridFilter(*t.grid, *t.model, {.text = "et"});  // Zeta and Beta
    EXPECT_EQ(SelectedRow(*t.grid), -1);
    selectAddress("127.0.0.100:27015");
    ApplyGridFilter(*t.grid, *t.model, {});
    EXPECT_EQ(SelectedAddress(*t.grid, *t.model), "127.0.0.100:27015");
}

TEST(CompareCells, NumbersAsNumbersAndCellsWithoutOneLast) {
    struct Case {
        GridColumn column;
        const char* left;
        const char* right;
        int compare;  // sign
        int unknown;
    };
    const Case cases[] = {
        {GridColumn::Address, "127.0.0.9:27015", "127.0.0.10:27015", -1, 0},
        {GridColumn::Address, "127.2.0.1:27015", "127.10.0.1:27015", -1, 0},
        {GridColumn::Address, "127.0.0.1:9", "127.0.0.1:27015", -1, 0},
        {GridColumn::Address, "127.0.0.1:27015", "127.0.0.1:27015", 0, 0},
        {GridColumn::Address, "cs.example.net:27015", "127.0.0.1:27015", 0, -1},
        {GridColumn::Address, "127.0.0.256:27015", "127.0.0.1:27015", 0, -1},
        {GridColumn::Address, "a.lan:1", "B.lan:1", -1, 0},
        {GridColumn::Players, "9 / 16", "10 / 16", -1, 0},
        {GridColumn::Players, "16 / 16", "16 / 32", 0, 0},
        {GridColumn::Players, "0 / 8", "", 0, 1},
        {GridColumn::Ping, "120", "45", 1, 0},
        {GridColumn::Ping, "Time out", "45", 0, -1},
        {GridColumn::Name, "alpha", "Beta", -1, 0},
        {GridColumn::Name, "", "Beta", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " ? " + c.right);
        const CellOrder order = CompareCells(c.column, c.left, c.right);
        EXPECT_EQ((order.compare > 0) - (order.compare < 0), c.compare);
        EXPECT_EQ(order.unknown, c.unknown);
    }
}

// The game and the map sort as texts: by the standard order, not by a number
// they start with, and empty cells last.
TEST(CompareCells, GamesAndMapsAsTexts) {
    struct Case {
        GridColumn column;
        const char* left;
        const char* right;
        int compare;  // sign
        int unknown;
    };
    const Case cases[] = {
        {GridColumn::Game, "Half-Life", "Counter-Strike", 1, 0},
        {GridColumn::Game, "", "Half-Life", 0, -1},
        {GridColumn::Map, "2fort", "10fort", 1, 0},
        {GridColumn::Map, "", "de_dust2", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " ? " + c.right);
        const CellOrder order = CompareCells(c.column, c.left, c.right);
        EXPECT_EQ((order.compare > 0) - (order.compare < 0), c.compare);
        EXPECT_EQ(order.unknown, c.unknown);
    }
}

// A grid's content whose rows hold `cells` in `column` (and `bots` beside the
// players when given), in that order.
std::vector<GridRow> ColumnContent(GridColumn column, const std::vector<std::string>& cells,
                                   const std::vector<std::string>& bots = {}) {
    std::vector<GridRow> content(1 + cells.size());
    for (std::size_t r = 0; r < cells.size(); ++r) {
        Cell(content[r + 1], column) = cells[r];
        Cell(content[r + 1], GridColumn::Password) = "0";  // a row with a reply
        if (r < bots.size()) {
            Cell(content[r + 1], GridColumn::Bots) = bots[r];
        }
    }
    return content;
}

TEST(SortKeys, OrderTheCellsAsTheColumnSortsThem) {
    struct Case {
        const char* what;
        GridColumn column;
        bool botsApart;
        std::vector<std::string> cells;  // the rows, in the model's order
        std::vector<std::string> bots;
        std::vector<int> up;  // the rows top to bottom, sorted up
    };
    const Case cases[] = {
        {"addresses by numbers and port, two spellings of one in the standard order, then "
         "host names and the empty cell in the standard order",
         GridColumn::Address,
         false,
         {"127.0.0.10:27015", "cs.example.net:27015", "127.0.0.9:27015", "", "A.lan:1",
          "127.0.0.9:1025", "127.0.0.09:1025", "127.0.0.256:1"},
         {},
         {6, 5, 2, 0, 3, 7, 4, 1}},
        {"players by count, equal counts in the rows' order, no count last",
         GridColumn::Players,
         false,
         {"12 / 16", "", "3 / 8", "12 / 32", "players", "0 / 16"},
         {},
         {5, 2, 0, 3, 1, 4}},
        {"players by the humans with bots apart, where the bots were counted",
         GridColumn::Players,
         true,
         {"12 / 16", "5 / 16", "4 / 16", "9 / 16"},
         {"10", "", "0", "9"},
         {3, 0, 2, 1}},
        {"the same players with the bots",
         GridColumn::Players,
         false,
         {"12 / 16", "5 / 16", "4 / 16", "9 / 16"},
         {"10", "", "0", "9"},
         {2, 1, 3, 0}},
        {"ping by value, \"Time out\" and nothing last",
         GridColumn::Ping,
         false,
         {"120", "Time out", "45", "", "7", "45"},
         {},
         {4, 2, 5, 0, 1, 3}},
        {"names in the standard order: digits first, case apart by bytes, empty last",
         GridColumn::Name,
         false,
         {"beta", "", "alpha", "Alpha", "2 men", "10 men", "beta"},
         {},
         {5, 4, 3, 2, 0, 6, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto keys = SortKeys(ColumnContent(c.column, c.cells, c.bots),
                                   {ColumnIndex(c.column), c.botsApart});
        ASSERT_EQ(keys.size(), c.cells.size());
        EXPECT_EQ(RowsInOrder(keys, false), c.up);
    }
}

// Down, the rows are those up reversed, except that the cells without a
// value stay last and equal cells keep the model's order.
TEST(RowsInOrder, DownKeepsCellsWithoutAValueLastAndEqualCellsInTheModelsOrder) {
    const std::vector<std::string> pings{"120", "Time out", "45", "", "7", "45"};
    EXPECT_EQ(RowsInOrder(SortKeys(ColumnContent(GridColumn::Ping, pings),
                                   {ColumnIndex(GridColumn::Ping), false}),
                          true),
              (std::vector<int>{0, 2, 5, 4, 1, 3}));
    // Host names are unknown addresses, among themselves in the standard order, reversed.
    const std::vector<std::string> addresses{"b.lan:1", "127.0.0.2:1", "a.lan:1", "127.0.0.1:1"};
    EXPECT_EQ(RowsInOrder(SortKeys(ColumnContent(GridColumn::Address, addresses),
                                   {ColumnIndex(GridColumn::Address), false}),
                          true),
              (std::vector<int>{1, 3, 0, 2}));
}

// Every two cells' keys compare as CompareCells compares the cells: the grid
// reads keys and never a cell, yet sorts as before.
TEST(SortKeys, CompareAsTheCellsCompare) {
    const std::vector<std::string> cells{"127.0.0.9:27015",
                                         "127.0.0.10:27015",
                                         "127.0.0.9:1025",
                                         "127.0.0.09:1025",
                                         "cs.example.net:1",
                                         "B.lan:1",
                                         "a.lan:1",
                                         "",
                                         "Time out",
                                         "16 / 16",
                                         "16 / 32",
                                         "9 / 16",
                                         " 7",
                                         "07",
                                         "alpha",
                                         "Alpha",
                                         "beta",
                                         "Beta",
                                         "2fort",
                                         "10fort"};
    for (int column = 0; column < kVisibleColumns; ++column) {
        const auto id = static_cast<GridColumn>(column);
        const auto keys = SortKeys(ColumnContent(id, cells), {column, false});
        ASSERT_EQ(keys.size(), cells.size());
        for (std::size_t a = 0; a < cells.size(); ++a) {
            for (std::size_t b = 0; b < cells.size(); ++b) {
                SCOPED_TRACE(std::to_string(column) + ": " + cells[a] + " ? " + cells[b]);
                const CellOrder order = CompareCells(id, cells[a], cells[b]);
                const bool leftUnknown = (keys[a] & kUnknownCell) != 0;
                const bool rightUnknown = (keys[b] & kUnknownCell) != 0;
                EXPECT_EQ(order.unknown, leftUnknown == rightUnknown ? 0 : (leftUnknown ? -1 : 1));
                if (order.unknown == 0) {
                    EXPECT_EQ((order.compare > 0) - (order.compare < 0),
                              (keys[a] > keys[b]) - (keys[a] < keys[b]));
                }
            }
        }
    }
}

// A refresh's keys sort the grid when they are for its sort; keys made for
// another column, or for another count of players, are not taken.
TEST(GridSortFilter, ARefreshSortsByItsKeysOnlyWhenTheyAreForTheGridsSort) {
    const std::vector<Srv> servers{
        {"127.0.0.2:27015", "A", "m", "g", "9", "16", "30", "0", "9"},
        {"127.0.0.3:27015", "B", "m", "g", "5", "16", "10", "0", "0"},
        {"127.0.0.4:27015", "C", "m", "g", "12", "16", "20", "0", "1"},
    };
    const std::vector<GridRow> content = Content(servers);
    const int players = ColumnIndex(GridColumn::Players);
    const int ping = ColumnIndex(GridColumn::Ping);
    struct Case {
        const char* what;
        GridSort prepared;
        bool botsApart;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"players' keys",
         {players, false},
         false,
         {"127.0.0.3:27015", "127.0.0.2:27015", "127.0.0.4:27015"}},
        {"the ping's keys",
         {ping, false},
         false,
         {"127.0.0.3:27015", "127.0.0.2:27015", "127.0.0.4:27015"}},
        {"keys of all the players, bots apart",
         {players, false},
         true,
         {"127.0.0.2:27015", "127.0.0.3:27015", "127.0.0.4:27015"}},
        {"keys of the humans, bots with the players",
         {players, true},
         false,
         {"127.0.0.3:27015", "127.0.0.2:27015", "127.0.0.4:27015"}},
        {"keys of the humans, bots apart",
         {players, true},
         true,
         {"127.0.0.2:27015", "127.0.0.3:27015", "127.0.0.4:27015"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SortedGrid t;
        t.proxy->SetFilter({.text = {}, .countBotsApart = c.botsApart});
        t.ClickHeader(players);
        ApplyGridContent(*t.grid, *t.model, content, PrepareRows(content, c.prepared));
        EXPECT_EQ(t.Shown(), c.shown);
        // Down, keys made for up are not taken as the order.
        t.ClickHeader(players);
        ApplyGridContent(*t.grid, *t.model, content, PrepareRows(content, c.prepared));
        EXPECT_EQ(t.Shown(), std::vector<std::string>(c.shown.rbegin(), c.shown.rend()));
    }
}

// The window takes the order as the refresh made it: it compares no rows.
// An order that says the opposite of the cells is the order shown.
TEST(GridSortFilter, TheOrderOfARefreshIsTakenAsMade) {
    const std::vector<GridRow> content = Content(kServers);
    const int players = ColumnIndex(GridColumn::Players);
    PreparedRows prepared = PrepareRows(content, {players, false});
    std::reverse(prepared.order.begin(), prepared.order.end());
    SortedGrid t;
    t.ClickHeader(players);
    ApplyGridContent(*t.grid, *t.model, content, prepared);
    // 16, 12, 3 and 0 players: the counts down, sorted up.
    EXPECT_EQ(t.Shown(), (std::vector<std::string>{"127.0.0.9:27015", "127.0.0.9:1025",
                                                   "127.0.0.10:27015", "127.0.0.100:27015"}));
}

}  // namespace
}  // namespace vistral::ui
