#include "ui/ServerChart.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <optional>

#include "ui/FormParts.h"

namespace vistral::ui {
namespace {

// Room for the players' marks on the left, the ping's on the right, the
// legend above and the time axis below; the plot's frame stands kRim outside
// the area the values span, so a line at either end of its scale shows whole.
constexpr int kLeft = 33;
constexpr int kRight = 37;
constexpr int kTop = 20;
constexpr int kBottom = 18;
constexpr int kRim = 3;
constexpr int kMarkPixels = 10;

using Value = std::optional<int> HistoryPoint::*;

// The top of the ping scale: the slowest answer rounded up to 1, 2 or 5 times a
// power of ten, so the marks read as round numbers.
int RoundTop(int value) {
    for (int decade = 10;; decade *= 10) {
        for (const int step : {1, 2, 5}) {
            if (step * decade >= value || step * decade >= 1'000'000) {
                return step * decade;
            }
        }
    }
}

int Largest(const std::vector<HistoryPoint>& points, std::initializer_list<Value> values) {
    int largest = 0;
    for (const HistoryPoint& point : points) {
        for (const Value value : values) {
            largest = std::max(largest, (point.*value).value_or(0));
        }
    }
    return largest;
}

class Axes {
  public:
    Axes(const QRect& plot, std::chrono::steady_clock::time_point now) : plot_(plot), now_(now) {}

    int X(std::chrono::steady_clock::time_point at) const {
        const double span = std::chrono::duration<double>(ServerChart::kSpan).count();
        const double before = std::chrono::duration<double>(now_ - at).count();
        const double fraction = std::clamp(1.0 - before / span, 0.0, 1.0);
        return plot_.left() + static_cast<int>(std::lround(fraction * (plot_.width() - 1)));
    }

    int Y(int value, int top) const {
        const double fraction = std::clamp(static_cast<double>(value) / top, 0.0, 1.0);
        return plot_.bottom() - static_cast<int>(std::lround(fraction * (plot_.height() - 1)));
    }

  private:
    QRect plot_;
    std::chrono::steady_clock::time_point now_;
};

// A line through each run of points that have the value and follow each other
// closely; a run of one point shows as a dot.
void DrawLine(QPainter& painter, const Axes& axes, const std::vector<HistoryPoint>& points,
              Value value, int top, const QColor& colour) {
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    const auto at = [&](std::size_t i) {
        return QPoint(axes.X(points[i].at), axes.Y(*(points[i].*value), top));
    };
    std::size_t first = 0;
    while (first < points.size()) {
        if (!(points[first].*value)) {
            ++first;
            continue;
        }
        std::size_t end = first + 1;
        while (end < points.size() && points[end].*value &&
               points[end].at - points[end - 1].at <= ServerChart::kLongestJoin) {
            ++end;
        }
        if (end - first == 1) {
            painter.fillRect(at(first).x() - 1, at(first).y() - 1, 3, 3, colour);
        }
        for (std::size_t i = first + 1; i < end; ++i) {
            painter.drawLine(at(i - 1), at(i));
        }
        first = end;
    }
}

// A small cross at the top of the plot where every refresh of a stretch timed out.
void DrawTimeOuts(QPainter& painter, const Axes& axes, const QRect& plot,
                  const std::vector<HistoryPoint>& points) {
    painter.setPen(QPen(ServerChart::TimeOutColour(), 1));
    for (const HistoryPoint& point : points) {
        if (!point.pingMs) {
            const int x = axes.X(point.at);
            const int y = plot.top();
            painter.drawLine(x - 2, y, x + 2, y + 4);
            painter.drawLine(x + 2, y, x - 2, y + 4);
        }
    }
}

}  // namespace

QColor ServerChart::PlayersColour() {
    return QColor(0x00, 0x70, 0x20);
}

QColor ServerChart::PingColour() {
    return QColor(0xC8, 0x50, 0x00);
}

QColor ServerChart::TimeOutColour() {
    return QColor(0xA0, 0x00, 0x00);
}

ServerChart::ServerChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Chart"));
    setFont(PixelFont(font(), kMarkPixels));
}

void ServerChart::SetTexts(const ChartTexts& texts) {
    texts_ = texts;
    update();
}

void ServerChart::SetHistory(std::vector<HistoryPoint> points,
                             std::chrono::steady_clock::time_point now) {
    points_ = std::move(points);
    now_ = now;
    update();
}

QRect ServerChart::PlotArea() const {
    return QRect(kLeft, kTop, std::max(2, width() - kLeft - kRight),
                 std::max(2, height() - kTop - kBottom));
}

void ServerChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FaceColour());
    const QRect plot = PlotArea();
    const QRect frame = plot.adjusted(-kRim, -kRim, kRim, kRim);
    painter.fillRect(frame, Qt::white);

    // Every quarter of an hour, and half the scale.
    painter.setPen(QColor(0xD0, 0xD0, 0xD8));
    for (int quarter = 1; quarter < 4; ++quarter) {
        const int x = plot.left() + quarter * (plot.width() - 1) / 4;
        painter.drawLine(x, frame.top(), x, frame.bottom());
    }
    const int middle = plot.bottom() - (plot.height() - 1) / 2;
    painter.drawLine(frame.left(), middle, frame.right(), middle);

    // Players on the scale of the largest room seen; ping on a round one.
    const int playersTop =
        std::max(1, Largest(points_, {&HistoryPoint::players, &HistoryPoint::maxPlayers}));
    const int pingTop = RoundTop(Largest(points_, {&HistoryPoint::pingMs}));

    // The legend: a stroke of each line's colour before its name.
    const QFontMetrics metrics(font());
    const int legendHeight = frame.top() - 1;
    int x = frame.left();
    for (const auto& [colour, text] :
         {std::pair{PlayersColour(), texts_.players}, std::pair{PingColour(), texts_.ping}}) {
        painter.fillRect(x, legendHeight / 2, 12, 2, colour);
        x += 16;
        painter.setPen(Qt::black);
        painter.drawText(QRect(x, 0, metrics.horizontalAdvance(text) + 1, legendHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        x += metrics.horizontalAdvance(text) + 14;
    }

    // The scales' marks beside the plot, each in its line's colour.
    const QRect leftMarks(0, frame.top(), frame.left() - 3, frame.height());
    const QRect rightMarks(frame.right() + 4, frame.top(), width() - frame.right() - 4,
                           frame.height());
    painter.setPen(PlayersColour());
    painter.drawText(leftMarks, Qt::AlignRight | Qt::AlignTop, QString::number(playersTop));
    painter.drawText(leftMarks, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("0"));
    painter.setPen(PingColour());
    painter.drawText(rightMarks, Qt::AlignLeft | Qt::AlignTop, QString::number(pingTop));
    painter.drawText(rightMarks, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("0"));

    // The time axis: an hour ago, half an hour ago, now.
    painter.setPen(Qt::black);
    const QRect axis(frame.left(), frame.bottom() + 1, frame.width(),
                     height() - frame.bottom() - 1);
    const int span = static_cast<int>(kSpan.count());
    painter.drawText(axis, Qt::AlignLeft | Qt::AlignVCenter, texts_.minutesAgo.arg(span));
    painter.drawText(axis, Qt::AlignHCenter | Qt::AlignVCenter, texts_.minutesAgo.arg(span / 2));
    painter.drawText(axis, Qt::AlignRight | Qt::AlignVCenter, texts_.now);

    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));

    if (points_.empty()) {
        painter.setPen(QColor(0x60, 0x60, 0x60));
        painter.drawText(plot, Qt::AlignCenter, texts_.noData);
        return;
    }
    // Sharp lines of exactly their colours, inside the frame.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setClipRect(frame.adjusted(1, 1, -1, -1));
    const Axes axes(plot, now_);
    DrawLine(painter, axes, points_, &HistoryPoint::pingMs, pingTop, PingColour());
    DrawLine(painter, axes, points_, &HistoryPoint::players, playersTop, PlayersColour());
    DrawTimeOuts(painter, axes, plot, points_);
}

}  // namespace vistral::ui
