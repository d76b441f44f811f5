#include "ui/MyAbout.h"

#include <QFrame>
#include <QLabel>
#include <QToolButton>

#include "ui/FormParts.h"

namespace vistral::ui {
namespace {

const QColor kStripColour(0x1B, 0x17, 0x3C);
const QColor kSkyBlue(0xA6, 0xCA, 0xF0);
const QColor kBarColour(0x4C, 0x47, 0x8C);

QFrame* PlaceShape(QWidget* parent, const char* name, const QRect& geometry, const QColor& fill) {
    auto* shape = Place<QFrame>(parent, name, geometry);
    shape->setFrameShape(QFrame::NoFrame);
    SetBackground(shape, fill);
    return shape;
}

// A transparent spot over a contact line of the picture.
QLabel* PlaceContactSpot(QWidget* parent, const char* name, const QRect& geometry) {
    auto* spot = PlaceLabel(parent, name, QString(12, QLatin1Char(' ')), geometry);
    spot->setCursor(Qt::PointingHandCursor);
    return spot;
}

}  // namespace

TMyAboutForm::TMyAboutForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("MyAboutForm"));
    setFont(PixelFont(font(), kFormFontPixels));
    SetBackground(this, FaceColour());
    setFixedSize(kWidth, kHeight);

    // Filled in when the picture is decoded; it lies under the spots and the button.
    Image1_ = Place<QLabel>(this, "Image1", QRect(0, kStripHeight, kWidth, kHeight - kStripHeight));
    Image1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Shape1_ = PlaceShape(this, "Shape1", QRect(0, 0, kWidth, kStripHeight), kStripColour);
    PlaceShape(this, "Shape3", QRect(0, 0, 4, kStripHeight), kBarColour);
    PlaceShape(this, "Shape4", QRect(kWidth - 4, 0, 4, kStripHeight), kBarColour);
    PlaceShape(this, "Shape5", QRect(0, kStripHeight - 2, kWidth, 2), kBarColour);

    Label1_ = PlaceLabel(this, "Label1", QStringLiteral("About"), QRect(10, 6, 120, 16),
                         Qt::AlignLeft | Qt::AlignVCenter);
    Label1_->setFont(PixelFont(font(), 13, true));
    QPalette sky = Label1_->palette();
    sky.setColor(QPalette::WindowText, kSkyBlue);
    Label1_->setPalette(sky);

    SpeedButton1_ = Place<QToolButton>(this, "SpeedButton1", QRect(kWidth - 18 - 6, 5, 18, 17));
    SpeedButton1_->setText(QStringLiteral("X"));
    SpeedButton1_->setFont(PixelFont(font(), kFormFontPixels, true));

    Label2_ = PlaceContactSpot(this, "Label2", QRect(273, 130, 101, 13));
    Label3_ = PlaceContactSpot(this, "Label3", QRect(272, 144, 57, 13));
    Label4_ = PlaceContactSpot(this, "Label4", QRect(237, 160, 111, 13));

    // "Affirmative." sits in the tab at the bottom centre of the window's shape.
    constexpr int buttonWidth = 89;
    constexpr int buttonHeight = 25;
    const int buttonLeft = (kWidth - buttonWidth) / 2;
    const int buttonTop = kHeight - buttonHeight - 5;
    auto* frame = Place<QFrame>(
        this, "Shape2", QRect(buttonLeft - 1, buttonTop - 1, buttonWidth + 2, buttonHeight + 2));
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    QPalette grey = frame->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    frame->setPalette(grey);
    SpeedButton2_ = PlaceSpeedButton(this, "SpeedButton2", QStringLiteral("Affirmative."),
                                     QRect(buttonLeft, buttonTop, buttonWidth, buttonHeight));
}

}  // namespace vistral::ui
