/*
 * Builds the scan range form at fixed pixel positions, without a layout. The constants give the
 * rows and columns, the Place helpers turn them into rectangles, and the constructor runs through
 * the form placing widgets and keeping those its getters hand out. The fields start without
 * values, and the only signal connected here is the tick's, which swaps two notes. Moving a column
 * or row means checking its neighbours by hand, since positions are separate numbers.
 */
#include "ui/setts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "ui/FormParts.h"

namespace vistral::ui {
namespace {

constexpr int kFieldWidth = 30;
constexpr int kFieldHeight = 21;

// Rows: the column headings, the first field of each column, the "..." between
// the two, the second field. The two fixed numbers sit level with the "...".
constexpr int kHeadingTop = 40;
// With fields 21 high, the first covers 56 to 77 and the second 94 to 115, which leaves 17 pixels
// between them for the "...".
constexpr int kFirstTop = 56;
constexpr int kDotsTop = 78;
constexpr int kSecondTop = 94;
constexpr int kMiddleTop = 75;

// Columns, left to right.
constexpr int kEdit1Left = 12;
// Edit1 ends at 12 + 30 = 42, and the 10-pixel dot fills the gap up to 52.
constexpr int kEdit2Left = 52;
constexpr int kSubnetCaptionLeft = 94;
constexpr int kSubnetFieldLeft = 128;
constexpr int kCompsCaptionLeft = 172;
constexpr int kCompsFieldLeft = 206;
constexpr int kCaptionWidth = 32;

QLineEdit* PlaceField(QWidget* parent, const char* name, int left, int top) {
    auto* field = Place<QLineEdit>(parent, name, QRect(left, top, kFieldWidth, kFieldHeight));
    field->setAlignment(Qt::AlignCenter);
    return field;
}

// The large dots between the numbers of an address.
QLabel* PlaceDot(QWidget* parent, const char* name, int left) {
    // The box runs from 69 to 93 and the text sits at its bottom, so the dot appears low beside
    // fields that end at 96.
    auto* dot = PlaceLabel(parent, name, QStringLiteral("."), QRect(left, kMiddleTop - 6, 10, 24),
                           Qt::AlignHCenter | Qt::AlignBottom);
    dot->setFont(PixelFont(parent->font(), 20, true));
    return dot;
}

QLabel* PlaceRangeDots(QWidget* parent, const char* name, int fieldLeft) {
    auto* dots = PlaceLabel(parent, name, QStringLiteral("..."),
                            QRect(fieldLeft, kDotsTop - 6, kFieldWidth, 16),
                            Qt::AlignHCenter | Qt::AlignBottom);
    dots->setFont(PixelFont(parent->font(), 16, true));
    return dots;
}

// Takes the top of the field it belongs to; 4 pixels down, its 14-pixel box sits about midway in
// the field's 21. Right alignment keeps short captions next to their field.
QLabel* PlaceFieldCaption(QWidget* parent, const char* name, const QString& caption, int left,
                          int fieldTop) {
    return PlaceLabel(parent, name, caption, QRect(left, fieldTop + 4, kCaptionWidth, 14),
                      Qt::AlignRight | Qt::AlignTop);
}

}  // namespace

TSett::TSett(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("Sett"));
    setWindowTitle(QStringLiteral("Диапазон сканирования"));
    // Set before any child is placed: the dot helpers derive their fonts from the parent's font.
    setFont(PixelFont(font(), kFormFontPixels));
    SetBackground(this, FaceColour());
    setFixedSize(kClientWidth, kClientHeight);

    Label9_ = PlaceLabel(this, "Label9", QString(), QRect(8, 8, kClientWidth - 16, 22),
                         Qt::AlignRight | Qt::AlignVCenter);
    Label9_->setFont(PixelFont(font(), 16, true));

    Edit1_ = PlaceField(this, "Edit1", kEdit1Left, kMiddleTop);
    PlaceDot(this, "Dot1", kEdit1Left + kFieldWidth);
    Edit2_ = PlaceField(this, "Edit2", kEdit2Left, kMiddleTop);
    PlaceDot(this, "Dot2", kEdit2Left + kFieldWidth);

    // The heading spans caption and field together: 128 + 30 - 94 = 64 pixels.
    PlaceLabel(this, "Label3", QStringLiteral("Подсети"),
               QRect(kSubnetCaptionLeft, kHeadingTop,
                     kSubnetFieldLeft + kFieldWidth - kSubnetCaptionLeft, 14),
               Qt::AlignHCenter | Qt::AlignTop);
    PlaceFieldCaption(this, "Label4", QStringLiteral("с:"), kSubnetCaptionLeft, kFirstTop);
    subF_ = PlaceField(this, "subF", kSubnetFieldLeft, kFirstTop);
    PlaceRangeDots(this, "Dots1", kSubnetFieldLeft);
    PlaceFieldCaption(this, "Label5", QStringLiteral("по:"), kSubnetCaptionLeft, kSecondTop);
    subT_ = PlaceField(this, "subT", kSubnetFieldLeft, kSecondTop);

    PlaceDot(this, "Dot3", kSubnetFieldLeft + kFieldWidth + 2);

    PlaceLabel(this, "Label8", QStringLiteral("Компы"),
               QRect(kCompsCaptionLeft, kHeadingTop,
                     kCompsFieldLeft + kFieldWidth - kCompsCaptionLeft, 14),
               Qt::AlignHCenter | Qt::AlignTop);
    PlaceFieldCaption(this, "Label6", QStringLiteral("с:"), kCompsCaptionLeft, kFirstTop);
    compF_ = PlaceField(this, "compF", kCompsFieldLeft, kFirstTop);
    PlaceRangeDots(this, "Dots2", kCompsFieldLeft);
    PlaceFieldCaption(this, "Label7", QStringLiteral("по:"), kCompsCaptionLeft, kSecondTop);
    compT_ = PlaceField(this, "compT", kCompsFieldLeft, kSecondTop);

    Button1_ = Place<QPushButton>(this, "Button1", QRect(48, 138, 75, 25));
    Button1_->setText(QStringLiteral("Ок"));
    // Return in any field presses OK.
    Button1_->setDefault(true);
    Button2_ = Place<QPushButton>(this, "Button2", QRect(132, 138, 75, 25));
    Button2_->setText(QStringLiteral("Отмена"));
    // A focused Cancel takes Return itself.
    Button2_->setAutoDefault(true);

    // Left of the subnet column, above the two fixed numbers: the space the
    // form leaves free there.
    Nets_ = Place<QToolButton>(this, "Nets", QRect(8, 36, 80, 22));
    Nets_->setText(QStringLiteral("Мои сети"));
    Nets_->setPopupMode(QToolButton::InstantPopup);
    // setMenu does not take ownership, so the button is made the menu's parent and deletes it. The
    // menu starts empty.
    Nets_->setMenu(new QMenu(Nets_));
    NetsClipped_ = PlaceLabel(this, "NetsClipped", QStringLiteral("сеть урезана"),
                              QRect(8, 59, 80, 14), Qt::AlignHCenter | Qt::AlignTop);
    // An explicit hide keeps it hidden when the dialog itself is shown.
    NetsClipped_->hide();
    // Between the ranges and the buttons: the tick for every subnet, and the
    // subnets the sweep takes, by 2 or one after another.
    EverySubnet_ = Place<QCheckBox>(this, "EverySubnet", QRect(8, 115, 112, 20));
    EverySubnet_->setText(QStringLiteral("все подсети"));
    // Both notes share one rectangle, so exactly one may be visible at a time.
    auto* byTwo = PlaceLabel(this, "StepNote", QStringLiteral("через 2: 0, 2, 4, …"),
                             QRect(122, 118, kClientWidth - 130, 16));
    auto* inARow = PlaceLabel(this, "EveryNote", QStringLiteral("подряд: 0, 1, 2, …"),
                              QRect(122, 118, kClientWidth - 130, 16));
    // Matches the tick's unchecked start; toggled fires only on a change, so it would not set this
    // first state.
    inARow->hide();
    // toggled also follows setChecked from code, so the note stays right when the tick is
    // restored, not just clicked.
    connect(EverySubnet_, &QCheckBox::toggled, this, [byTwo, inARow](bool every) {
        byTwo->setVisible(!every);
        inARow->setVisible(every);
    });
}

}  // namespace vistral::ui
