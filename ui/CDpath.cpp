#include "ui/CDpath.h"

#include <QDir>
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

    connect(SpeedButton1_, &QToolButton::clicked, this, &TCDF::SpeedButton1Click);
    connect(Button1_, &QPushButton::clicked, this, &TCDF::Button1Click);
}

QString TCDF::UsualFolder() {
    return QDir::homePath() + QStringLiteral("/.wine/drive_c/Program Files");
}

QString TCDF::UsualPath() {
    return UsualFolder() + QStringLiteral("/Cheating-Death/cdeath.exe");
}

QStringList TCDF::Filters() {
    return {QStringLiteral("Cheating Death (cdeath.exe)")};
}

int TCDF::Open(const QWidget* over) {
    if (over != nullptr) {
        winId();  // a window that exists knows its frame where the system tells it
        CentreOver(*this, *over);
    }
    Edit1_->setText(hooks_.cdp ? hooks_.cdp() : QString());
    return exec();
}

void TCDF::SpeedButton1Click() {
    const std::optional<QString> chosen =
        hooks_.browse ? hooks_.browse(UsualFolder(), UsualPath(), Filters()) : std::nullopt;
    if (chosen && hooks_.setCdp) {
        hooks_.setCdp(*chosen);
    }
    Edit1_->setText(hooks_.cdp ? hooks_.cdp() : QString());
}

void TCDF::Button1Click() {
    if (hooks_.setCdp) {
        hooks_.setCdp(Edit1_->text());
    }
    accept();
}

}  // namespace vistral::ui
