#pragma once
// The details window's chart: one server's players and ping over the last
// hour, as the refreshes saw them. It holds numbers only, never a server's text.

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>
#include <chrono>
#include <vector>

#include "scan/ServerHistory.h"

namespace vistral::ui {

// The chart's own words, in the interface language.
struct ChartTexts {
    QString players;     // the players line's legend
    QString ping;        // the ping line's legend, with its unit
    QString minutesAgo;  // a time axis mark, %1 the minutes before now
    QString now;         // the time axis's right end
    QString noData;      // while the server has no points
};

class ServerChart : public QWidget {
  public:
    static constexpr int kHeight = 120;
    static constexpr std::chrono::minutes kSpan{60};
    // Points further apart than this were not seen in between: no line joins them.
    static constexpr std::chrono::seconds kLongestJoin{120};

    static QColor PlayersColour();
    static QColor PingColour();
    static QColor TimeOutColour();

    explicit ServerChart(QWidget* parent = nullptr);

    void SetTexts(const ChartTexts& texts);
    // The points (oldest first) on a time axis that ends at `now`.
    void SetHistory(std::vector<HistoryPoint> points, std::chrono::steady_clock::time_point now);
    const std::vector<HistoryPoint>& Points() const { return points_; }

    // The area the values span: an hour ago at its left column, now at its
    // right; a scale's top at its top row, 0 at its bottom row.
    QRect PlotArea() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<HistoryPoint> points_;
    std::chrono::steady_clock::time_point now_{};
    ChartTexts texts_;
};

}  // namespace vistral::ui
