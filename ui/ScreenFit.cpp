#include "ui/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <numeric>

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

}  // namespace vistral::ui
