// Mouse presses and releases on the server grids: the row under the pointer is
// selected whatever the button, and a release hands the first six column
// widths to both grids and sets the window's width.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <ostream>

#include "ServerGridFixture.h"
#include "ui/GridGeometry.h"
#include "ui/GridMouse.h"

namespace vistral::ui {
namespace {

using test::GridUnderTest;
using test::Server;

// Delivers one mouse event to the target synchronously: sendEvent returns only after the handlers
// and filters have run, so the event can live on the stack. A release reports no button as held,
// because Qt leaves the button that caused the event out of buttons(); a press reports its own
// button.
void Send(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button,
          Qt::KeyboardModifiers modifiers) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held, modifiers);
    QApplication::sendEvent(target, &event);
}

// Sends a press and then a release at the same point, so one call goes through both the press
// handling and the release handling of a grid.
void Click(QWidget* target, QPoint at, Qt::MouseButton button,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Send(target, QEvent::MouseButtonPress, at, button, modifiers);
    Send(target, QEvent::MouseButtonRelease, at, button, modifiers);
}

std::vector<Server> ThreeServers() {
    return {{"127.0.0.1:27015", "cstrike", "Counter-Strike", "1", "16", "d", "w", "0", "0", "1"},
            {"127.0.0.2:27015", "cstrike", "Counter-Strike", "2", "16", "d", "w", "0", "0", "1"},
            {"127.0.0.3:27015", "cstrike", "Counter-Strike", "3", "16", "d", "w", "0", "0", "1"}};
}

// Row0 to Row2 must stay first and in this order: the press test casts them to int and uses the
// result as the model row, so Row2 gives row 2.
enum class Where { Row0, Row1, Row2, Header, BelowRows };

struct PressCase {
    const char* name;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    Where where;
    int selectedAfter;  // the grid starts with row 0 selected
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the struct's raw bytes.
void PrintTo(const PressCase& c, std::ostream* out) {
    *out << c.name;
}

class GridPress : public ::testing::TestWithParam<PressCase> {};

TEST_P(GridPress, SelectsTheDataRowUnderThePointer) {
    const PressCase& c = GetParam();
    GridUnderTest t(true);
    int presses = 0;
    InstallServerGridPress(t.grid.get(), [&presses] { ++presses; });
    t.Scanner(ThreeServers());
    t.grid->show();
    // Showing the grid and running the pending events lays it out, so that the positions computed
    // below match what is on screen.
    QApplication::processEvents();
    // A known starting selection: for the header and the space below the rows, an expected row of
    // 0 means that the press changed nothing.
    t.grid->selectRow(0);

    QWidget* target = t.grid->viewport();
    QPoint at;
    switch (c.where) {
        case Where::Row0:
        case Where::Row1:
        case Where::Row2:
            at = t.grid->visualRect(t.model->index(static_cast<int>(c.where), 2)).center();
            break;
        case Where::Header:
            target = t.grid->horizontalHeader()->viewport();
            at = QPoint(t.grid->columnViewportPosition(2) + 20, kRowSection / 2);
            break;
        case Where::BelowRows:
            // 30 pixels under the bottom edge of the third and last row, so no index lies at that
            // point.
            at = QPoint(40, t.grid->visualRect(t.model->index(2, 0)).bottom() + 30);
            break;
    }
    Click(target, at, c.button, c.modifiers);

    const QModelIndexList rows = t.grid->selectionModel()->selectedRows();
    // Has to stop the test on failure, since first() on an empty list is undefined. It also
    // catches a Ctrl press that toggles the selected row off.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().row(), c.selectedAfter);
    EXPECT_EQ(t.grid->currentIndex().row(), c.selectedAfter);
    EXPECT_EQ(presses, 1);  // every press, on a row or not
}

INSTANTIATE_TEST_SUITE_P(
    Table, GridPress,
    ::testing::Values(
        PressCase{"LeftOnRow2", Qt::LeftButton, Qt::NoModifier, Where::Row2, 2},
        PressCase{"RightOnRow2", Qt::RightButton, Qt::NoModifier, Where::Row2, 2},
        PressCase{"MiddleOnRow1", Qt::MiddleButton, Qt::NoModifier, Where::Row1, 1},
        PressCase{"CtrlLeftOnTheSelectedRow", Qt::LeftButton, Qt::ControlModifier, Where::Row0, 0},
        PressCase{"ShiftRightOnRow1", Qt::RightButton, Qt::ShiftModifier, Where::Row1, 1},
        PressCase{"LeftOnTheHeader", Qt::LeftButton, Qt::NoModifier, Where::Header, 0},
        PressCase{"RightOnTheHeader", Qt::RightButton, Qt::NoModifier, Where::Header, 0},
        PressCase{"RightBelowTheRows", Qt::RightButton, Qt::NoModifier, Where::BelowRows, 0}),
    [](const ::testing::TestParamInfo<PressCase>& p) { return p.param.name; });

// Stacking is read from the parent's child list, where raise() moves a widget to the end. The
// cover is created second and so starts last; the details widget may take that place only once it
// is shown. The closing call with a null pointer has to return without crashing.
TEST(GridPress, RaisesOnlyAShownWindow) {
    QWidget desk;
    desk.resize(300, 200);
    auto* details = new QWidget(&desk);
    auto* cover = new QWidget(&desk);
    desk.show();
    QApplication::processEvents();
    ASSERT_EQ(desk.children().last(), cover);

    details->hide();
    RaiseIfVisible(details);
    EXPECT_EQ(desk.children().last(), cover);

    details->show();
    RaiseIfVisible(details);
    EXPECT_EQ(desk.children().last(), details);
    RaiseIfVisible(nullptr);
}

// With the design widths the window is 640 wide: 124 + 87 + 239 + 65 + 56 + 47,
// a grid line after each column, and 16 for the scroll bar.
struct WidthCase {
    const char* name;
    bool fromMonitor;
    int column;
    int width;  // without its grid line
    int windowWidth;
};

void PrintTo(const WidthCase& c, std::ostream* out) {
    *out << c.name;
}

class ColumnWidthSync : public ::testing::TestWithParam<WidthCase> {};

// One grid gets a column resized, then the sync must return the window's width and leave both
// grids with equal columns.
TEST_P(ColumnWidthSync, BothGridsTakeTheResizedGridsColumns) {
    const WidthCase& c = GetParam();
    GridUnderTest scanner(true);
    GridUnderTest monitor(false);
    QTableView* SG = scanner.grid.get();
    QTableView* sg2 = monitor.grid.get();
    QTableView* from = c.fromMonitor ? sg2 : SG;
    // The extra pixel is the grid line, which the case's width leaves out: 300 is set as 301.
    from->setColumnWidth(c.column, c.width + 1);

    EXPECT_EQ(SyncServerGridColumns(from, SG, sg2), c.windowWidth);
    for (int column = 0; column < 6; ++column) {
        EXPECT_EQ(SG->columnWidth(column), from->columnWidth(column)) << column;
        EXPECT_EQ(sg2->columnWidth(column), from->columnWidth(column)) << column;
    }
    // The loop alone would also pass if the resized grid had been overwritten with the other
    // grid's widths; this shows that the new width is the one that survived.
    EXPECT_EQ(SG->columnWidth(c.column), c.width + 1);
}

// Each window width is 640 plus the column's change from its design width: 300 - 239 adds 61 for
// 701, 100 - 124 takes 24 for 616, and 60 - 47 adds 13 for 653.
INSTANTIATE_TEST_SUITE_P(Table, ColumnWidthSync,
                         ::testing::Values(WidthCase{"NoResize", false, 5, 47, 640},
                                           WidthCase{"MonitorServerNameWidened", true, 2, 300, 701},
                                           WidthCase{"ScannerAddressNarrowed", false, 0, 100, 616},
                                           WidthCase{"MonitorPingWidened", true, 5, 60, 653}),
                         [](const ::testing::TestParamInfo<WidthCase>& p) { return p.param.name; });

TEST(ColumnWidthSync, EveryReleaseOverEitherGridSetsTheWindowWidth) {
    GridUnderTest scanner(true);
    GridUnderTest monitor(false);
    QTableView* SG = scanner.grid.get();
    QTableView* sg2 = monitor.grid.get();
    std::vector<int> widths;
    InstallColumnWidthSync(SG, sg2, [&widths](int width) { widths.push_back(width); });
    SG->show();
    sg2->show();
    QApplication::processEvents();

    // A column border dragged in the Monitor grid's header: released there.
    sg2->setColumnWidth(2, 301);
    // Only the release is sent, as the line above has already done the resizing that a drag would
    // do.
    Send(sg2->horizontalHeader()->viewport(), QEvent::MouseButtonRelease, QPoint(300, 5),
         Qt::LeftButton, Qt::NoModifier);
    ASSERT_EQ(widths, std::vector<int>{701});
    EXPECT_EQ(SG->columnWidth(2), 301);

    // A plain click on a row computes the same width again, with any button.
    Click(SG->viewport(), QPoint(40, 5), Qt::RightButton);
    // The click adds a single entry, so its press reports no width.
    EXPECT_EQ(widths, (std::vector<int>{701, 701}));
    EXPECT_EQ(sg2->columnWidth(2), 301);
}

}  // namespace
}  // namespace vistral::ui
