// The details window: its grid, its summary strip and the width that follows
// the grid's columns.
#include <gtest/gtest.h>

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <array>
#include <vector>

#include "ui/Pls.h"

namespace vistral::ui {
namespace {

const QColor kFace(0xE0, 0xE2, 0xEB);

struct WidthCase {
    const char* what;
    std::array<int, 4> columns;
    int width;
};

const std::vector<WidthCase> kWidthCases{
    {"design widths", {144, 49, 128, 75}, 429},
    {"column 2 widened by 40", {144, 49, 168, 75}, 469},
    {"column 0 narrowed by 100", {44, 49, 128, 75}, 329},
    {"columns dragged shut", {0, 0, 0, 0}, 33},
};

TEST(DetailsWidthRule, EachColumnAndItsGridLinePlusTwentyNine) {
    for (const auto& c : kWidthCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DetailsWindowWidth(c.columns), c.width);
    }
}

TEST(DetailsWidthRule, WindowTakesTheWidthOfItsColumnsAndKeepsItsHeight) {
    for (const auto& c : kWidthCases) {
        SCOPED_TRACE(c.what);
        Tplrs window;
        window.resize(window.width(), 377);
        for (int i = 0; i < 4; ++i) {
            window.PSG()->setColumnWidth(i, c.columns[static_cast<std::size_t>(i)]);
        }
        window.ApplyWidthRule();
        EXPECT_EQ(window.width(), c.width);
        EXPECT_EQ(window.minimumWidth(), c.width);
        EXPECT_EQ(window.maximumWidth(), c.width);
        EXPECT_EQ(window.height(), 377);
    }
}

TEST(DetailsWidthRule, UserCanChangeOnlyTheHeight) {
    Tplrs window;
    window.ApplyWidthRule();
    window.resize(600, 300);
    EXPECT_EQ(window.size(), QSize(429, 300));
    window.resize(200, 500);
    EXPECT_EQ(window.size(), QSize(429, 500));
}

TEST(DetailsWidthRule, WideningColumnTwoBy40WidensTheWindowTo469) {
    Tplrs window;
    window.ApplyWidthRule();
    ASSERT_EQ(window.width(), 429);
    window.PSG()->setColumnWidth(2, window.PSG()->columnWidth(2) + 40);
    EXPECT_EQ(window.ColumnWidths(), (std::array<int, 4>{144, 49, 168, 75}));
    window.ApplyWidthRule();
    EXPECT_EQ(window.width(), 469);
}

TEST(DetailsWindow, DesignSizeIsSizeable) {
    const Tplrs window;
    EXPECT_EQ(window.size(), QSize(430, 422));
    EXPECT_LT(window.minimumHeight(), window.maximumHeight());
}

TEST(DetailsGrid, FourColumnsOfDesignWidthUnderAHeaderRowWithOneEmptyRow) {
    const Tplrs window;
    const QTableWidget* grid = window.PSG();
    EXPECT_EQ(grid->objectName(), QStringLiteral("PSG"));
    ASSERT_EQ(grid->columnCount(), 4);
    EXPECT_EQ(window.ColumnWidths(), (std::array<int, 4>{144, 49, 128, 75}));
    EXPECT_EQ(grid->rowCount(), 1);
    for (int c = 0; c < 4; ++c) {
        EXPECT_TRUE(grid->model()->headerData(c, Qt::Horizontal).toString().isEmpty()) << c;
        EXPECT_EQ(grid->item(0, c), nullptr) << c;
    }
    EXPECT_EQ(grid->horizontalHeader()->height(), 18);
    EXPECT_EQ(grid->rowHeight(0), 15);
    EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), 15);
}

TEST(DetailsGrid, LooksAndBehavesAsDesigned) {
    const Tplrs window;
    const QTableWidget* grid = window.PSG();
    EXPECT_EQ(grid->palette().color(QPalette::Base), kFace);
    EXPECT_EQ(grid->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(grid->font().families().value(0), QStringLiteral("Arial"));
    EXPECT_EQ(grid->font().pixelSize(), 11);
    EXPECT_TRUE(grid->showGrid());
    EXPECT_FALSE(grid->verticalHeader()->isVisibleTo(&window));  // no fixed column
    EXPECT_EQ(grid->horizontalHeader()->sectionResizeMode(2), QHeaderView::Interactive);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_NE(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(grid->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST(DetailsSummary, StripOf111PixelsAtTheBottomUnderTheGridAtAnyHeight) {
    for (const int height : {422, 300, 640}) {
        SCOPED_TRACE(height);
        Tplrs window;
        window.show();  // a hidden window is laid out when it is shown
        window.resize(window.width(), height);
        const QFrame* panel = window.Panel1();
        EXPECT_EQ(panel->objectName(), QStringLiteral("Panel1"));
        EXPECT_EQ(panel->geometry(), QRect(0, height - 111, window.width(), 111));
        EXPECT_EQ(window.PSG()->geometry(), QRect(0, 0, window.width(), height - 111));
        EXPECT_EQ(panel->palette().color(QPalette::Window), kFace);
        EXPECT_EQ(panel->font(), window.PSG()->font());
        EXPECT_EQ(panel->frameShadow(), QFrame::Raised);
    }
}

TEST(DetailsSummary, SixLinesSixteenPixelsApartCaptionsEndAt88ValuesStartAt96) {
    const Tplrs window;
    const std::array<int, 6> tops{11, 27, 43, 59, 75, 91};
    for (int line = 0; line < 6; ++line) {
        SCOPED_TRACE(line);
        const QLabel* caption = window.CaptionLabel(line);
        const QLabel* value = window.ValueLabel(line);
        EXPECT_EQ(caption->objectName(), QStringLiteral("Label%1").arg(line + 1));
        EXPECT_EQ(value->objectName(), QStringLiteral("Label%1").arg(line + 7));
        EXPECT_EQ(caption->parentWidget(), window.Panel1());
        EXPECT_EQ(value->parentWidget(), window.Panel1());
        EXPECT_EQ(caption->y(), tops[static_cast<std::size_t>(line)]);
        EXPECT_EQ(value->y(), tops[static_cast<std::size_t>(line)]);
        EXPECT_EQ(caption->x() + caption->width(), 88);
        EXPECT_TRUE(caption->alignment().testFlag(Qt::AlignRight));
        EXPECT_EQ(value->x(), 96);
        EXPECT_TRUE(value->text().isEmpty());
    }
}

// A long value is cut at the window's edge, not earlier.
TEST(DetailsSummary, ValuesReachTheWindowsEdgeAfterTheWidthChanges) {
    Tplrs window;
    window.show();
    window.PSG()->setColumnWidth(0, 244);
    window.ApplyWidthRule();
    for (int line = 0; line < 6; ++line) {
        const QLabel* value = window.ValueLabel(line);
        EXPECT_GE(value->x() + value->width(), window.width() - 8) << line;
        EXPECT_LE(value->x() + value->width(), window.width()) << line;
    }
}

}  // namespace
}  // namespace vistral::ui
