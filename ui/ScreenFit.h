#pragma once
// Stored window sizes and places held to today's screens: a window is never
// larger than a screen's free area, and never left off every screen.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <vector>

class QScreen;
class QWidget;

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

// The main window's stored place: its corner, its outer height and its grid
// columns' widths (without their grid lines).
struct MainPlace {
    int left = 0;
    int top = 0;
    int height = 0;
    std::vector<int> columns;
};

// What the main window allows, today.
struct MainFit {
    int width = 0;           // its inside width now
    int frameHeight = 0;     // its frame's height, or the allowance for one
    int leastColumn = 0;     // the narrowest a user can drag a column
    int leastHeight = 0;     // the least outer height its contents take
    bool widthRule = false;  // its width follows the columns (else it keeps `width`)
};

// `stored` held to the screen it is on: sizes the design and the screen
// allow, a place inside the screen's free area. Stored values far beyond any
// screen (a damaged file) are taken as lying at its edge.
MainPlace FitMainWindow(MainPlace stored, const MainFit& fit);

// The window held at `width`: no wider, no narrower.
void HoldWidth(QWidget& window, int width);

}  // namespace vistral::ui
