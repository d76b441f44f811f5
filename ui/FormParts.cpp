#include "ui/FormParts.h"

#include <QLabel>
#include <QMargins>
#include <QPalette>
#include <QToolButton>

namespace vistral::ui {
namespace {

QMargins FrameMargins(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
}

QMargins EstimatedMargins(const QWidget& window, const QWidget* framed) {
    const QMargins own = FrameMargins(window);
    if (!own.isNull() || framed == nullptr) {
        return own;
    }
    return FrameMargins(*framed);
}

}  // namespace

QColor FaceColour() {
    return QColor(0xE0, 0xE2, 0xEB);
}

QFont PixelFont(const QFont& base, int pixels, bool bold) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void SetBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    // A fixed background gets a fixed ink: a dark desktop theme's light text
    // would not show on it.
    palette.setColor(QPalette::WindowText, Qt::black);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QLabel* PlaceLabel(QWidget* parent, const char* name, const QString& caption, const QRect& geometry,
                   Qt::Alignment alignment) {
    auto* label = Place<QLabel>(parent, name, geometry);
    label->setText(caption);
    label->setAlignment(alignment);
    // Captions are plain text, whatever a server or a setting puts in them.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QToolButton* PlaceSpeedButton(QWidget* parent, const char* name, const QString& caption,
                              const QRect& geometry) {
    auto* button = Place<QToolButton>(parent, name, geometry);
    button->setText(caption);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // It is drawn on its parent's face, and raised out of it under the mouse,
    // so it takes the face's colours: on a fixed background, the fixed ink.
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, parent->palette().color(QPalette::Window));
    palette.setColor(QPalette::ButtonText, parent->palette().color(QPalette::WindowText));
    button->setPalette(palette);
    return button;
}

QRect EstimatedFrame(const QWidget& window, const QWidget* framed) {
    if (!FrameMargins(window).isNull()) {
        return window.frameGeometry();
    }
    return window.geometry().marginsAdded(EstimatedMargins(window, framed));
}

void MoveFrameTo(QWidget& window, const QPoint& topLeft, const QWidget* framed) {
    if (!FrameMargins(window).isNull()) {
        window.move(topLeft);
        return;
    }
    const QMargins margins = EstimatedMargins(window, framed);
    window.move(topLeft + QPoint(margins.left(), margins.top()));
}

void CentreOver(QWidget& window, const QWidget& over) {
    const QRect on = over.frameGeometry();
    const QRect frame = EstimatedFrame(window, &over);
    MoveFrameTo(window,
                QPoint(on.x() + (on.width() - frame.width()) / 2,
                       on.y() + (on.height() - frame.height()) / 2),
                &over);
}

}  // namespace vistral::ui
