// The players and ping chart: its lines where the points say, and the details
// window that shows it only when asked, growing by its height.
#include "ui/ServerChart.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QImage>
#include <QTableWidget>
#include <memory>
#include <optional>
#include <vector>

#include "ui/Pls.h"

namespace vistral::ui {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;
using Time = std::chrono::steady_clock::time_point;

// A fixed moment, 100 hours after the clock's epoch, so no test depends on when it runs and a
// point an hour back still has a positive time.
const Time kNow = Time{} + std::chrono::hours(100);
const ChartTexts kTexts{"Players", "Ping, ms", QString::fromUtf8("\u2212%1 min"), "now",
                        "No refreshes yet"};

// A point every 30 s from `from` to `to` minutes before now (from > to).
std::vector<HistoryPoint> Steady(int from, int to, std::optional<int> players, int max,
                                 std::optional<int> ping) {
    // Both ends are included and the points run oldest first: Steady(60, 45, ...) covers 15
    // minutes at two points a minute, which makes 31. If from is less than to, the loop does not
    // run and the result is empty.
    std::vector<HistoryPoint> points;
    for (Time at = kNow - minutes(from); at <= kNow - minutes(to); at += seconds(30)) {
        points.push_back({at, players, max, ping});
    }
    return points;
}

// grab() renders the widget without its being shown. RGB32 has no transparency, so pixelColor()
// gives opaque colours that can be compared exactly with the chart's own.
QImage Drawn(ServerChart& chart) {
    return chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The rows of column `x` inside `area` that have exactly `colour`.
std::vector<int> RowsOf(const QImage& image, const QRect& area, int x, const QColor& colour) {
    // Only exact matches count, so a pixel blended at a line's edge is left out. Rows are
    // collected from the top down, and the tests rely on front() being the topmost one.
    std::vector<int> rows;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        if (image.pixelColor(x, y) == colour) {
            rows.push_back(y);
        }
    }
    return rows;
}

bool AnyIn(const QImage& image, const QRect& area, const QColor& colour) {
    for (int x = area.left(); x <= area.right(); ++x) {
        if (!RowsOf(image, area, x, colour).empty()) {
            return true;
        }
    }
    return false;
}

struct Chart {
    ServerChart chart;
    Chart(std::vector<HistoryPoint> points, int width = 429) {
        chart.resize(width, ServerChart::kHeight);
        chart.SetTexts(kTexts);
        chart.SetHistory(std::move(points), kNow);
    }
    QRect Plot() const { return chart.PlotArea(); }
    // The plot's column `fraction` of the way from an hour ago to now.
    int Column(double fraction) const {
        // width() - 1 makes fraction 1 the last column inside the plot, not the one past it.
        return Plot().left() + static_cast<int>(fraction * (Plot().width() - 1));
    }
    // The plot's row of `fraction` of its scale, from the bottom.
    int Row(double fraction) const {
        // Image rows count downwards, so a greater value gives a smaller row: fraction 0 is
        // bottom() and fraction 1 is the plot's top row.
        return Plot().bottom() - static_cast<int>(fraction * (Plot().height() - 1));
    }
};

TEST(ServerChart, EachLineRunsAtTheHeightOfItsValueAgainstItsScale) {
    struct Case {
        const char* what;
        int players, max, ping;
        double playersAt, pingAt;  // fractions of the scale: players of max, ping of 10/20/50/...
    };
    // The players' fractions are plain shares: 4 of 16 is 0.25 and 12 of 16 is 0.75. The ping's
    // are shares of the scale expected for that ping, so 25 on a scale of 50 is 0.5, while 10 on a
    // scale of 10 is at the very top.
    const Case cases[] = {
        {"a quarter full, ping 25 of 50", 4, 16, 25, 0.25, 0.5},
        {"three quarters full, ping 10 of 10", 12, 16, 10, 0.75, 1.0},
        {"empty, ping 150 of 200", 0, 32, 150, 0.0, 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The points begin 50 minutes ago, a sixth of the way along the hour, so the columns
        // probed at 0.3, 0.6 and 0.9 (42, 24 and 6 minutes ago) lie within the lines.
        Chart f(Steady(50, 0, c.players, c.max, c.ping));
        const QImage image = Drawn(f.chart);
        // A line two pixels wide at either end of its scale.
        const QRect inside = f.Plot().adjusted(0, -2, 0, 2);
        for (const double along : {0.3, 0.6, 0.9}) {
            const int x = f.Column(along);
            const std::vector<int> players = RowsOf(image, inside, x, ServerChart::PlayersColour());
            const std::vector<int> ping = RowsOf(image, inside, x, ServerChart::PingColour());
            // This check is fatal because front() on an empty vector, used below, is undefined.
            ASSERT_FALSE(players.empty()) << along;
            ASSERT_FALSE(ping.empty()) << along;
            // front() is the top edge of the line while Row gives the row of the value itself, so
            // two pixels are allowed for the line's width and rounding.
            EXPECT_NEAR(players.front(), f.Row(c.playersAt), 2) << along;
            EXPECT_NEAR(ping.front(), f.Row(c.pingAt), 2) << along;
        }
    }
}

TEST(ServerChart, AHigherPlayerCountDrawsHigher) {
    Chart few(Steady(60, 0, 3, 20, 10));
    Chart many(Steady(60, 0, 17, 20, 10));
    const int x = few.Column(0.5);
    const auto low = RowsOf(Drawn(few.chart), few.Plot(), x, ServerChart::PlayersColour());
    const auto high = RowsOf(Drawn(many.chart), many.Plot(), x, ServerChart::PlayersColour());
    ASSERT_FALSE(low.empty());
    ASSERT_FALSE(high.empty());
    // The counts are 0.15 and 0.85 of the scale, so the lines should lie 0.7 of the plot's height
    // apart. More than 20 rows between them is far beyond a line's width, and drawn higher means a
    // smaller row.
    EXPECT_LT(high.front() + 20, low.front());
}

// The lines are where the points are in time, and nowhere else.
TEST(ServerChart, LinesOnlyWhereThePointsAre) {
    struct Case {
        const char* what;
        std::vector<HistoryPoint> points;
        bool playersLeft, playersRight, pingLeft, pingRight, timeOuts;
    };
    const auto join = [](std::vector<HistoryPoint> a, const std::vector<HistoryPoint>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"the first quarter hour only", Steady(60, 45, 5, 10, 20), true, false, true, false, false},
        {"the last quarter hour only", Steady(15, 0, 5, 10, 20), false, true, false, true, false},
        {"time outs: players, and crosses instead of a ping", Steady(60, 0, 5, 10, std::nullopt),
         true, true, false, false, true},
        {"answers, then time outs", join(Steady(60, 31, 5, 10, 20), Steady(29, 0, 5, 10, {})), true,
         true, true, false, true},
        {"no count: no players line", Steady(60, 0, std::nullopt, 10, 20), false, false, true, true,
         false},
        {"no points at all", {}, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chart f(c.points);
        const QImage image = Drawn(f.chart);
        const QRect plot = f.Plot();
        // The two areas stop at 0.45 and 0.55 of the hour and leave out the middle. The joined
        // runs end 31 minutes ago (0.483) and start again 29 minutes ago (0.517), so both of those
        // ends fall in the part left out and neither run reaches into the other's area.
        const QRect left(plot.left(), plot.top(), f.Column(0.45) - plot.left(), plot.height());
        const QRect right(f.Column(0.55), plot.top(), plot.right() - f.Column(0.55), plot.height());
        EXPECT_EQ(AnyIn(image, left, ServerChart::PlayersColour()), c.playersLeft);
        EXPECT_EQ(AnyIn(image, right, ServerChart::PlayersColour()), c.playersRight);
        EXPECT_EQ(AnyIn(image, left, ServerChart::PingColour()), c.pingLeft);
        EXPECT_EQ(AnyIn(image, right, ServerChart::PingColour()), c.pingRight);
        EXPECT_EQ(AnyIn(image, plot, ServerChart::TimeOutColour()), c.timeOuts);
    }
}

// A lone point still shows; points seen apart are not joined across the gap.
TEST(ServerChart, ALonePointIsADotAndAGapIsNotBridged) {
    // Forty minutes ago is 20/60 of the way along the plot and ten minutes ago is 50/60, the
    // columns checked for dots below. Both points have the same values, so a line joining them
    // would run level and cross the column at 0.5, which has to be empty.
    const std::vector<HistoryPoint> points{{kNow - minutes(40), 8, 10, 10},
                                           {kNow - minutes(10), 8, 10, 10}};
    Chart f(points);
    const QImage image = Drawn(f.chart);
    const QRect inside = f.Plot().adjusted(1, 1, -1, -1);
    EXPECT_FALSE(RowsOf(image, inside, f.Column(20.0 / 60), ServerChart::PlayersColour()).empty());
    EXPECT_FALSE(RowsOf(image, inside, f.Column(50.0 / 60), ServerChart::PlayersColour()).empty());
    EXPECT_TRUE(RowsOf(image, inside, f.Column(0.5), ServerChart::PlayersColour()).empty());
}

// --- In the details window ---------------------------------------------------

struct Geometry {
    // The parts of the window's layout that switching the chart on and off may disturb. The
    // defaulted comparison covers each field, so one EXPECT_EQ notices a change in any of them.
    QSize size;
    QRect grid, panel;
    int minimumHeight, stored;
    bool operator==(const Geometry&) const = default;
};

Geometry GeometryOf(const Tplrs& window) {
    return {window.size(), window.PSG()->geometry(), window.Panel1()->geometry(),
            window.minimumHeight(), window.PHeight()};
}

TEST(DetailsChart, OffTheWindowIsAsDesignedOnItGrowsByTheChartUnderTheSummary) {
    // With toggled set, the chart goes on and off again before the window is first shown, so the
    // comparison below catches a size that this round trip leaves changed.
    const auto made = [](bool toggled) {
        auto window = std::make_unique<Tplrs>();
        window->FormCreate(500);
        if (toggled) {
            window->SetChartShown(true);
            window->SetChartShown(false);
        }
        window->show();
        return window;
    };
    const auto never = made(false);
    const Geometry designed = GeometryOf(*never);
    // As the window was before there was a chart, toggled on and off or not.
    EXPECT_EQ(designed.panel, QRect(0, designed.size.height() - 111, 429, 111));
    EXPECT_EQ(designed.grid, QRect(0, 0, 429, designed.size.height() - 111));
    EXPECT_FALSE(never->ChartShown());
    EXPECT_FALSE(never->Chart()->isVisible());
    const auto toggled = made(true);
    EXPECT_EQ(GeometryOf(*toggled), designed);

    Tplrs& window = *toggled;
    window.SetChartShown(true);
    const int grown = designed.size.height() + ServerChart::kHeight;
    EXPECT_EQ(window.size(), QSize(429, grown));
    EXPECT_EQ(window.PSG()->geometry(), designed.grid);
    EXPECT_EQ(window.Panel1()->geometry(), designed.panel);
    EXPECT_EQ(window.Chart()->geometry(),
              QRect(0, designed.size.height(), 429, ServerChart::kHeight));
    EXPECT_TRUE(window.Chart()->isVisible());
    // The minimum has to grow with the chart, or the window could be shrunk until the grid had
    // less room than it has without one.
    EXPECT_EQ(window.minimumHeight(), designed.minimumHeight + ServerChart::kHeight);
    EXPECT_EQ(window.PHeight(), designed.stored);  // the stored height leaves the chart out

    // The user's resizing goes to the grid.
    window.resize(window.width(), grown + 200);
    // The extra 200 pixels go to the grid alone. The chart keeps its height and moves down with
    // the window's bottom edge, and the stored height grows by the same 200.
    EXPECT_EQ(window.PSG()->height(), designed.grid.height() + 200);
    EXPECT_EQ(window.Chart()->geometry(),
              QRect(0, grown + 200 - ServerChart::kHeight, 429, ServerChart::kHeight));
    EXPECT_EQ(window.PHeight(), designed.stored + 200);
    // Undoes the user's resizing, so that hiding the chart has to give back exactly the designed
    // geometry.
    window.resize(window.width(), grown);

    window.SetChartShown(false);
    EXPECT_EQ(GeometryOf(window), designed);
    EXPECT_FALSE(window.Chart()->isVisible());
}

// Made with the chart on, the window keeps the stored height for the rest.
TEST(DetailsChart, AStoredHeightIsTheWindowWithoutTheChart) {
    Tplrs window;
    // The chart is switched on before FormCreate, the reverse of the order in the test above, so
    // the window must end up as high as the 450 it is given plus the chart.
    window.SetChartShown(true);
    window.FormCreate(450);
    EXPECT_EQ(window.PHeight(), 450);
    EXPECT_EQ(window.height() - window.PHeight(), ServerChart::kHeight);
    // QRect::bottom() is the last row inside the rectangle, so one more is the first row below it:
    // panel and chart meet without a gap or an overlap.
    EXPECT_EQ(window.Panel1()->geometry().bottom() + 1, window.Chart()->geometry().top());
}

// The real window, grabbed: the chart's lines are in its lower part.
TEST(DetailsChart, TheWindowShowsTheChartsLines) {
    Tplrs window;
    window.FormCreate();
    window.SetChartShown(true);
    window.Chart()->SetTexts(kTexts);
    window.Chart()->SetHistory(Steady(60, 0, 6, 12, 30), kNow);
    window.show();
    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect chart = window.Chart()->geometry();
    // The area is chart.top() rows high from row 0, so it ends just above the chart. Finding no
    // players colour there shows that the matches come from the chart and not from another part of
    // the window.
    const QRect above(0, 0, window.width(), chart.top());
    EXPECT_TRUE(AnyIn(image, chart, ServerChart::PlayersColour()));
    EXPECT_TRUE(AnyIn(image, chart, ServerChart::PingColour()));
    EXPECT_FALSE(AnyIn(image, above, ServerChart::PlayersColour()));
}

}  // namespace
}  // namespace vistral::ui
