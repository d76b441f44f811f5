#pragma once
// Stored window sizes and places held to today's screens: a window is never
// larger than a screen's free area, and never left off every screen.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <vector>

class QScreen;

namespace vistral::ui {

// What a window manager's frame may add around a window that has none yet: a
// title bar and thin borders. A fitted window leaves this much room.
inline constexpr QMargins kFrameAllowance{4, 30, 4, 4};

// The widths cut back, the widest first, until they add up to at most `total`;
// none below `least`, which also lifts any narrower one.
std::vector<int> FitWidths(std::vector<int> widths, int least, int total);

// The screen whose free area holds most of `frame`; the primary one when none does.
QScreen* ScreenFor(const QRect& frame);

// The top left corner of `frame` moved the least to put it inside `area`; to
// the area's top left corner where it is larger than the area.
QPoint FitPosition(const QRect& frame, const QRect& area);

}  // namespace vistral::ui
