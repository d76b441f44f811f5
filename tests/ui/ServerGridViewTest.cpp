// A refresh puts new content into a server grid: the selection stays on the
// server the user chose, wherever its row moves, and the grid does not scroll.
#include <gtest/gtest.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScrollBar>
#include <ostream>
#include <utility>

#include "ServerGridFixture.h"
#include "ui/GridGeometry.h"
#include "ui/ServerGridModel.h"
#include "ui/ServerGridView.h"

namespace vistral::ui {
namespace {

using test::GridUnderTest;
using test::Server;

// Only the address differs between these servers, so it alone tells the rows apart.
Server At(const std::string& address) {
    return {address, "cstrike", "Counter-Strike", "1", "16", "d", "w", "0", "0", "1"};
}

std::vector<Server> Servers(const std::vector<std::string>& addresses) {
    std::vector<Server> servers;
    for (const std::string& a : addresses) {
        servers.push_back(At(a));
    }
    return servers;
}

// The addresses stand in grid order, one for each row. The name also becomes part of the gtest
// name, which cannot hold spaces.
struct SelectionCase {
    const char* name;
    std::vector<std::string> before;
    int selectedRow;  // data row, from 0
    std::vector<std::string> after;
    int expectedRow;  // -1: nothing selected
};

// gtest finds this operator through the type's namespace and prints the name when a case fails,
// instead of the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const SelectionCase& c) {
    return out << c.name;
}

class SelectionFollowsServer : public testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionFollowsServer, AcrossARefresh) {
    const SelectionCase& c = GetParam();
    GridUnderTest t(true);
    t.Scanner(Servers(c.before));
    t.grid->show();
    t.grid->selectRow(c.selectedRow);
    const std::string chosen = c.before[static_cast<std::size_t>(c.selectedRow)];
    // Fatal, because without a selection before the refresh the checks after it would prove
    // nothing.
    ASSERT_EQ(SelectedAddress(*t.grid, *t.model), chosen);

    ApplyGridContent(*t.grid, *t.model,
                     ScannerGrid(test::RowsOf(Servers(c.after)), test::Headers()));

    // When the server is gone, the selection must not pass to whichever row now has its number. In
    // SelectedServerGone row 1 still exists but holds 127.0.0.6.
    if (c.expectedRow < 0) {
        EXPECT_EQ(SelectedAddress(*t.grid, *t.model), "");
        EXPECT_FALSE(t.grid->selectionModel()->hasSelection());
    } else {
        EXPECT_EQ(t.grid->currentIndex().row(), c.expectedRow);
        EXPECT_EQ(SelectedAddress(*t.grid, *t.model), chosen);
    }
}

// SameHostOtherPort swaps two ports of one host, so the port counts as part of the server: staying
// on row 1 would select port 27015 although 27016 was chosen.
INSTANTIATE_TEST_SUITE_P(
    Table, SelectionFollowsServer,
    testing::Values(
        SelectionCase{"Unchanged",
                      {"127.0.0.2:27015", "127.0.0.3:27015"},
                      1,
                      {"127.0.0.2:27015", "127.0.0.3:27015"},
                      1},
        SelectionCase{"ServersAppearAbove",
                      {"127.0.0.5:27015", "127.0.0.9:27015"},
                      1,
                      {"127.0.0.1:27015", "127.0.0.2:27015", "127.0.0.5:27015", "127.0.0.9:27015"},
                      3},
        SelectionCase{
            "ServerAboveGone", {"127.0.0.1:27015", "127.0.0.5:27015"}, 1, {"127.0.0.5:27015"}, 0},
        SelectionCase{"SameHostOtherPort",
                      {"127.0.0.5:27015", "127.0.0.5:27016"},
                      1,
                      {"127.0.0.5:27016", "127.0.0.5:27015"},
                      0},
        SelectionCase{"SelectedServerGone",
                      {"127.0.0.1:27015", "127.0.0.5:27015"},
                      1,
                      {"127.0.0.1:27015", "127.0.0.6:27015"},
                      -1}),
    [](const testing::TestParamInfo<SelectionCase>& param) { return param.param.name; });

TEST(ApplyGridContent, DoesNotScrollTheGrid) {
    std::vector<std::string> addresses;
    for (int i = 1; i <= 60; ++i) {
        addresses.push_back("127.0.1." + std::to_string(i) + ":27015");
    }
    GridUnderTest t(true);
    t.Scanner(Servers(addresses));
    t.grid->show();
    QApplication::processEvents();
    // Selecting comes before scrolling, since a view may scroll by itself to show a cell that
    // becomes current.
    t.grid->selectRow(2);
    QScrollBar* scroll = t.grid->verticalScrollBar();
    // setValue limits its argument to the maximum, so with too few rows the bar would not reach
    // the 20 that is checked at the end.
    ASSERT_GT(scroll->maximum(), 20);
    scroll->setValue(20);  // the user browses away from the selected row

    ApplyGridContent(*t.grid, *t.model,
                     ScannerGrid(test::RowsOf(Servers(addresses)), test::Headers()));
    QApplication::processEvents();

    // Making the row current again after the refresh must not pull the view back to it.
    EXPECT_EQ(scroll->value(), 20);
    EXPECT_EQ(t.grid->currentIndex().row(), 2);
}

// Columns 6 to 14 lie past the window's edge and carry what the drawing reads:
// no key makes one of them current, or scrolls the grid sideways to show it.
TEST(ServerGridView, KeysStayInTheColumnsTheUserSees) {
    constexpr int kLast = kVisibleColumns - 1;
    struct KeyCase {
        const char* name;
        int row, column;  // the current cell before the key
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int expectedRow, expectedColumn;
    };
    // The grid in each case has three servers, so the last row is 2. Tab goes from the last
    // visible column to the first cell of the next row, and from the last row back to row 0;
    // Backtab goes the other way. Right and End stop at kLast instead of entering the columns
    // beyond it.
    const KeyCase cases[] = {
        {"End", 1, 0, Qt::Key_End, Qt::NoModifier, 1, kLast},
        {"Ctrl+End", 0, 2, Qt::Key_End, Qt::ControlModifier, 2, kLast},
        {"Right in the last column", 1, kLast, Qt::Key_Right, Qt::NoModifier, 1, kLast},
        {"Right before it", 1, kLast - 1, Qt::Key_Right, Qt::NoModifier, 1, kLast},
        {"Tab in the last column", 0, kLast, Qt::Key_Tab, Qt::NoModifier, 1, 0},
        {"Tab in the last row's last column", 2, kLast, Qt::Key_Tab, Qt::NoModifier, 0, 0},
        {"Backtab in the first column", 1, 0, Qt::Key_Backtab, Qt::NoModifier, 0, kLast},
        {"Home", 1, 3, Qt::Key_Home, Qt::NoModifier, 1, 0},
        {"Ctrl+Home", 2, 3, Qt::Key_Home, Qt::ControlModifier, 0, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new grid for each key, so that no current cell or scroll position carries over from
        // the case before.
        GridUnderTest t(true);
        t.Scanner(Servers({"127.0.0.2:27015", "127.0.0.3:27015", "127.0.0.4:27015"}));
        t.grid->show();
        t.grid->setFocus();
        QApplication::processEvents();
        t.grid->setCurrentIndex(t.model->index(c.row, c.column));
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        // sendEvent delivers the key at once and takes no ownership, so the event can live on the
        // stack. Processing events afterwards lets a delayed scroll happen before the positions
        // are checked.
        QApplication::sendEvent(t.grid.get(), &press);
        QApplication::processEvents();
        EXPECT_EQ(t.grid->currentIndex().row(), c.expectedRow);
        EXPECT_EQ(t.grid->currentIndex().column(), c.expectedColumn);
        EXPECT_EQ(t.grid->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(t.grid->columnViewportPosition(0), 0);
    }
}

// The rows are numbered as the view numbers them: the header is the model's own.
TEST(ServerGridModel, RowAtCountsFromTheFirstServerAndIsEmptyOutside) {
    GridUnderTest t(true);
    t.Scanner(Servers({"127.0.0.2:27015", "127.0.0.3:27015"}));
    ASSERT_EQ(t.model->rowCount(), 2);
    // Row 2 is one past the last server and -1 is one before the first; both must give a row with
    // an empty address.
    const std::pair<int, std::string> cases[] = {
        {0, "127.0.0.2:27015"}, {1, "127.0.0.3:27015"}, {2, ""}, {-1, ""}};
    for (const auto& [row, address] : cases) {
        EXPECT_EQ(Cell(t.model->RowAt(row), GridColumn::Address), address) << row;
    }
    EXPECT_EQ(t.model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(),
              test::Headers()[0]);
}

// The commands act on the highlighted row, else on the current one, else on the
// first; only a highlighted row is kept across a refresh.
TEST(SelectedRow, TheHighlightedRowElseTheCurrentElseTheFirst) {
    GridUnderTest t(true);
    t.Scanner(Servers({"127.0.0.2:27015", "127.0.0.3:27015", "127.0.0.4:27015"}));
    QItemSelectionModel& selection = *t.grid->selectionModel();
    // clear() drops the current cell as well as the highlight. With neither, SelectedRow falls
    // back to 0 while SelectedAddress stays empty, so the two functions must not be taken for each
    // other.
    selection.clear();
    EXPECT_EQ(SelectedRow(*t.grid), 0);
    EXPECT_EQ(SelectedAddress(*t.grid, *t.model), "");

    // NoUpdate moves the current cell without highlighting its row.
    selection.setCurrentIndex(t.model->index(2, 0), QItemSelectionModel::NoUpdate);
    EXPECT_EQ(SelectedRow(*t.grid), 2);
    EXPECT_EQ(SelectedAddress(*t.grid, *t.model), "") << "current, not highlighted";

    selection.setCurrentIndex(t.model->index(1, 0),
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(SelectedRow(*t.grid), 1);
    EXPECT_EQ(SelectedAddress(*t.grid, *t.model), "127.0.0.3:27015");
}

// Server texts reach the cells with their hidden characters made visible: a
// right-to-left override would make "\u202Eexe.lave" read "eval.exe", and a
// line break would move the text out of its row.
TEST(ServerGridModel, CellsShowDirectionAndControlCharactersAsMarks) {
    GridRow row;
    // The written return type makes the lambda give a reference into row. With plain auto it would
    // return a copy and the assignments below would not reach the row.
    const auto cell = [&row](GridColumn column) -> std::string& {
        return row[static_cast<std::size_t>(column)];
    };
    cell(GridColumn::Address) = "127.0.0.2:27015";
    cell(GridColumn::Name) =
        "\u202E"
        "exe.lave";
    cell(GridColumn::Map) = "de\u2066_dust\u2069";
    cell(GridColumn::Game) = "Counter\nStrike";
    ServerGridModel model;
    // The first row of the content is the header, so the row under test becomes data row 0.
    model.SetContent({GridRow{}, row});
    const auto shown = [&model](GridColumn column) {
        return model.index(0, ColumnIndex(column)).data().toString();
    };
    // Each hidden character turns into one U+FFFD in its own place, so the visible characters keep
    // their order; the address has none and stays as it was.
    EXPECT_EQ(shown(GridColumn::Name), QStringLiteral("\uFFFDexe.lave"));
    EXPECT_EQ(shown(GridColumn::Map), QStringLiteral("de\uFFFD_dust\uFFFD"));
    EXPECT_EQ(shown(GridColumn::Game), QStringLiteral("Counter\uFFFDStrike"));
    EXPECT_EQ(shown(GridColumn::Address), QStringLiteral("127.0.0.2:27015"));
}

}  // namespace
}  // namespace vistral::ui
