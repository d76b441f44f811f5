#include "ui/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <numeric>

#include "ui/GridGeometry.h"

namespace vistral::ui {
namespace {

long long SumCappedAt(const std::vector<int>& widths, int cap) {
    return std::accumulate(widths.begin(), widths.end(), 0LL,
                           [cap](long long sum, int width) { return sum + std::min(width, cap); });
}

}  // namespace

std::vector<int> FitWidths(std::vector<int> widths, int least, int total) {
    for (int& width : widths) {
        width = std::max(width, least);
    }
    if (widths.empty() ||
        SumCappedAt(widths, *std::max_element(widths.begin(), widths.end())) <= total) {
        return widths;
    }
    // The widest cap that fits: the columns narrower than it keep their widths.
    int fits = least;
    int over = *std::max_element(widths.begin(), widths.end());
    while (over - fits > 1) {
        const int cap = fits + (over - fits) / 2;
        (SumCappedAt(widths, cap) <= total ? fits : over) = cap;
    }
    for (int& width : widths) {
        width = std::min(width, fits);
    }
    return widths;
}

QScreen* ScreenFor(const QRect& frame) {
    QScreen* best = nullptr;
    long long most = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = screen->availableGeometry().intersected(frame);
        const long long area = static_cast<long long>(shared.width()) * shared.height();
        if (area > most) {
            most = area;
            best = screen;
        }
    }
    return best != nullptr ? best : QGuiApplication::primaryScreen();
}

QPoint FitPosition(const QRect& frame, const QRect& area) {
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    return {x, y};
}

MainPlace FitMainWindow(MainPlace s, const MainFit& fit) {
    // Far beyond any screen, yet small enough for the sums below.
    constexpr int kFarAway = 1 << 24;
    // The outer height is stored; the width is the inside's, and the frame
    // beside it is allowed for.
    const int frameWidth = kFrameAllowance.left() + kFrameAllowance.right();
    s.left = std::clamp(s.left, -kFarAway, kFarAway);
    s.top = std::clamp(s.top, -kFarAway, kFarAway);
    s.height = std::clamp(s.height, 0, kFarAway);
    const QRect area =
        ScreenFor(QRect(s.left, s.top, fit.width + frameWidth, s.height))->availableGeometry();

    // No narrower than a user can drag a column, and the window the columns
    // make no wider than the screen.
    const std::vector<int> none(s.columns.size(), 0);
    s.columns = FitWidths(std::move(s.columns), fit.leastColumn - kGridLine,
                          area.width() - frameWidth - MainWindowWidth(none));
    const int leastHeight = fit.leastHeight + fit.frameHeight;
    s.height = std::clamp(s.height, leastHeight, std::max(leastHeight, area.height()));

    const int w = fit.widthRule ? MainWindowWidth(s.columns) : fit.width;
    const QPoint place = FitPosition(QRect(s.left, s.top, w + frameWidth, s.height), area);
    s.left = place.x();
    s.top = place.y();
    return s;
}

void HoldWidth(QWidget& window, int width) {
    window.setMinimumWidth(width);
    window.setMaximumWidth(width);
    window.resize(width, window.height());
}

}  // namespace vistral::ui
