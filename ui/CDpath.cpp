#include "ui/CDpath.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "ui/FormParts.h"

namespace vistral::ui {

// In the standard button face, unlike the program's other dialogs.
TCDF::TCDF(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("CDF"));
    setWindowTitle(QStringLiteral("Директория CD"));
    setFont(PixelFont(font(), kFormFontPixels));
    setFixedSize(kClientWidth, kClientHeight);

    Edit1_ = Place<QLineEdit>(this, "Edit1", QRect(8, 8, kClientWidth - 16, 21));
    SpeedButton1_ = Place<QToolButton>(this, "SpeedButton1", QRect(8, 35, 75, 23));
    SpeedButton1_->setText(QStringLiteral("Обзор..."));
    Button1_ = Place<QPushButton>(this, "Button1", QRect(kClientWidth - 83, 35, 75, 23));
    Button1_->setText(QStringLiteral("Oк"));
    Button1_->setAutoDefault(false);
}

}  // namespace vistral::ui
