#pragma once
// Helpers the forms share: their colours and fonts, and placing a component
// at its design position under its component name.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace vistral::ui {

// The blue-grey face of the program's own windows.
QColor FaceColour();

// The forms' text size: 8 points at 96 dpi.
constexpr int kFormFontPixels = 11;

QFont PixelFont(const QFont& base, int pixels, bool bold = false);

// Fills the widget's background with `colour`, its text black.
void SetBackground(QWidget* widget, const QColor& colour);

// A component of `T` named `name` at `geometry` in `parent`.
template <typename T>
T* Place(QWidget* parent, const char* name, const QRect& geometry) {
    auto* component = new T(parent);
    component->setObjectName(QLatin1String(name));
    component->setGeometry(geometry);
    return component;
}

QLabel* PlaceLabel(QWidget* parent, const char* name, const QString& caption, const QRect& geometry,
                   Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);

// A flat button, raised only under the mouse; in the colours of `parent`'s
// face, so a fixed background is given first (SetBackground).
QToolButton* PlaceSpeedButton(QWidget* parent, const char* name, const QString& caption,
                              const QRect& geometry);

// A window's frame. Until the window manager has framed a window its frame is
// unknown; `framed`'s frame (a window already shown) stands in for it then.
QRect EstimatedFrame(const QWidget& window, const QWidget* framed);

// Moves `window` so that its frame's top left corner lands on `topLeft`.
// An unframed window is placed by its client area, so the estimate is added.
void MoveFrameTo(QWidget& window, const QPoint& topLeft, const QWidget* framed);

// Centres `window`'s frame on `over`'s.
void CentreOver(QWidget& window, const QWidget& over);

}  // namespace vistral::ui
