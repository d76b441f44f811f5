#include "ui/FormParts.h"

#include <QLabel>
#include <QPalette>
#include <QToolButton>

namespace vistral::ui {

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
    return button;
}

}  // namespace vistral::ui
