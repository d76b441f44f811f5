/*
 * Feeds the details window's chart from the refresh history; a new tick or server is stored first
 * and then goes through Redraw, which returns early while the chart is off.
 */
#include "app/DetailsChart.h"

#include "app/Lang.h"
#include "ui/Pls.h"
#include "ui/ServerChart.h"

namespace vistral::app {

DetailsChart::DetailsChart(const ServerHistory& history, ui::Tplrs& window, Clock clock)
    : history_(history), window_(window), clock_(std::move(clock)) {}

void DetailsChart::SetShown(bool shown) {
    window_.SetChartShown(shown);
    Redraw();
}

void DetailsChart::ServerChosen(const std::string& address) {
    address_ = address;
    Redraw();
}

void DetailsChart::Redraw() {
    if (!window_.ChartShown()) {
        return;  // nothing is read while the chart is off
    }
    const InterfaceTexts& t = Texts();
    ui::ServerChart& chart = *window_.Chart();
    chart.SetTexts(
        {t.sChartPlayers, t.sChartPing, t.sChartMinutesAgo, t.sChartNow, t.sChartNoData});
    // One reading of the clock serves both calls, so the history is asked for and drawn against
    // the same moment.
    const auto now = clock_();
    chart.SetHistory(history_.Of(address_, now), now);
}

}  // namespace vistral::app
