/*
 * Runs a modal form for a game's launch settings, reaching the stored values through hooks_ alone.
 * Open reads them into the widgets, and OK writes the parameters and the Steam tick back and
 * saves. The two path pickers store a chosen path at once, so closing the form without OK does not
 * undo it. An unset hook reads as an empty value or is skipped. LayOut does all the placing from
 * one width, which FitCaptions chooses.
 */
#include "ui/GameLaunchForm.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "ui/FormParts.h"

namespace vistral::ui {

// "/games/hl.exe" gives "/games"; a bare "hl.exe" gives an empty string, where QFileInfo would
// answer ".".
QString FolderOf(const QString& path) {
    // A Windows path left from another system has no folder here.
    if (!path.contains(QLatin1Char('/'))) {
        return {};
    }
    return QFileInfo(path).path();
}

GameLaunchForm::GameLaunchForm(const GameLaunchCaptions& captions, GameLaunchChoices choices,
                               int clientWidth, QWidget* parent)
    : QDialog(parent, Qt::Tool), choices_(std::move(choices)), designWidth_(clientWidth) {
    setObjectName(QLatin1String(captions.formName));
    setWindowTitle(captions.windowTitle);
    setFont(PixelFont(font(), kFormFontPixels));
    // This comes before PlaceSpeedButton, which copies the form's background and ink as they are
    // at that moment.
    SetBackground(this, FaceColour());

    Label3_ = PlaceLabel(this, "Label3", captions.parameters, {});
    Edit1_ = Place<QLineEdit>(this, "Edit1", {});

    // The Default button hangs under the field's right end, in a grey frame.
    Shape1_ = Place<QFrame>(this, "Shape1", {});
    Shape1_->setFrameStyle(QFrame::Box | QFrame::Plain);
    QPalette grey = Shape1_->palette();
    // A plain frame draws its line in the WindowText colour.
    grey.setColor(QPalette::WindowText, Qt::gray);
    Shape1_->setPalette(grey);
    SpeedButton1_ = PlaceSpeedButton(this, "SpeedButton1", QStringLiteral("Стандартные"), {});

    Label1_ = PlaceLabel(this, "Label1", captions.directory, {});
    Label2_ = PlaceLabel(this, "Label2", captions.path, {}, Qt::AlignLeft | Qt::AlignVCenter);
    Label2_->setFont(PixelFont(font(), kFormFontPixels, true));
    Label2_->setIndent(4);
    SetBackground(Label2_, Qt::white);

    Button1_ = Place<QPushButton>(this, "Button1", {});
    Button1_->setText(QStringLiteral("Обзор..."));
    // With auto-default left on, Enter in the parameters field could press Browse.
    Button1_->setAutoDefault(false);
    Button2_ = Place<QPushButton>(this, "Button2", {});
    Button2_->setText(QStringLiteral("Ок"));
    Button2_->setAutoDefault(false);

    // Start through Steam, between the two buttons; its "..." picks the steam program.
    SteamBox_ = Place<QCheckBox>(this, "SteamBox", {});
    SteamBox_->setText(QStringLiteral("Запуск через Steam"));
    SteamButton_ = Place<QToolButton>(this, "SteamButton", {});
    SteamButton_->setText(QStringLiteral("..."));

    // Needs every component to exist; until here they have empty geometries.
    LayOut(designWidth_);

    connect(SpeedButton1_, &QToolButton::clicked, this, &GameLaunchForm::SpeedButton1Click);
    connect(SteamButton_, &QToolButton::clicked, this, &GameLaunchForm::SteamButtonClick);
    connect(Button1_, &QPushButton::clicked, this, &GameLaunchForm::Button1Click);
    connect(Button2_, &QPushButton::clicked, this, &GameLaunchForm::Button2Click);
}

// Margins are 8 on each side. If the design width were 320, right is 312, the tick spans 89 to 209
// and its "..." starts at 213. At 330 the tick ends at 219 and the "..." starts at 223, so the gap
// of 4 holds.
void GameLaunchForm::LayOut(int clientWidth) {
    setFixedSize(clientWidth, kClientHeight);
    const int inner = clientWidth - 16;
    const int right = clientWidth - 8;
    Label3_->setGeometry(8, 8, inner, 14);
    Edit1_->setGeometry(8, 24, inner, 21);
    Shape1_->setGeometry(right - 89, 48, 89, 25);
    SpeedButton1_->setGeometry(right - 88, 49, 87, 23);
    Label1_->setGeometry(8, 62, right - 89 - 16, 14);
    Label2_->setGeometry(8, 80, inner, 20);
    Button1_->setGeometry(8, 116, 75, 25);
    Button2_->setGeometry(right - 75, 116, 75, 25);
    // The tick takes what the dialog grew by; its "..." keeps to OK's left.
    SteamBox_->setGeometry(89, 116, kSteamBoxWidth + clientWidth - designWidth_, 25);
    SteamButton_->setGeometry(right - 99, 118, 20, 21);
}

// A tick needing 135 widens the dialog by 135 - 120 = 15; one needing 110 adds nothing. The sum
// starts from designWidth_, not the current width, so repeated calls do not add up.
void GameLaunchForm::FitCaptions() {
    // The tick's caption is the row's longest in either language: where the
    // font draws it wider than its design room, the dialog grows by the rest.
    LayOut(designWidth_ + std::max(0, SteamBox_->sizeHint().width() - kSteamBoxWidth));
}

// Covers a showing that does not come through Open; after Open it just arrives at the same size.
void GameLaunchForm::showEvent(QShowEvent* event) {
    FitCaptions();
    QDialog::showEvent(event);
}

// The values are read anew each time, so edits left without OK do not reappear. The result is
// exec's: Accepted after OK.
int GameLaunchForm::Open(const QWidget* over) {
    FitCaptions();  // before centring: the centre is of the size shown
    if (over != nullptr) {
        winId();  // a window that exists knows its frame where the system tells it
        CentreOver(*this, *over);
    }
    Label2_->setText(hooks_.path ? hooks_.path() : QString());
    Edit1_->setText(hooks_.parameters ? hooks_.parameters() : QString());
    SteamBox_->setChecked(hooks_.steam && hooks_.steam());
    ShowSteamPath();
    return exec();
}

void GameLaunchForm::SpeedButton1Click() {
    Edit1_->setText(choices_.defaultParameters);
}

void GameLaunchForm::Button1Click() {
    const QString stored = hooks_.path ? hooks_.path() : QString();
    const std::optional<QString> chosen =
        hooks_.browse ? hooks_.browse(FolderOf(stored), QString(), choices_.filters) : std::nullopt;
    if (chosen && hooks_.setPath) {
        hooks_.setPath(*chosen);
    }
    // Read back through the hook, so the label shows what is stored rather than what was picked.
    Label2_->setText(hooks_.path ? hooks_.path() : QString());
    if (hooks_.saveSettings) {
        hooks_.saveSettings();
    }
}

// Both values are set before saving, since saveSettings writes the whole set and would otherwise
// write the old ones.
void GameLaunchForm::Button2Click() {
    if (hooks_.setParameters) {
        hooks_.setParameters(Edit1_->text());
    }
    if (hooks_.setSteam) {
        hooks_.setSteam(SteamBox_->isChecked());
    }
    if (hooks_.saveSettings) {
        hooks_.saveSettings();
    }
    accept();
}

}  // namespace vistral::ui

namespace vistral::ui {

// Unlike Browse, this saves only when a file was chosen.
void GameLaunchForm::SteamButtonClick() {
    const QString stored = hooks_.steamPath ? hooks_.steamPath() : QString();
    const std::optional<QString> chosen =
        hooks_.browse ? hooks_.browse(FolderOf(stored), QString(), {}) : std::nullopt;
    if (chosen && hooks_.setSteamPath) {
        hooks_.setSteamPath(*chosen);
        if (hooks_.saveSettings) {
            hooks_.saveSettings();
        }
    }
    ShowSteamPath();
}

// The form shows this path nowhere else. Without a steamTip hook the tip is the bare path, so an
// empty path gives no tip.
void GameLaunchForm::ShowSteamPath() {
    const QString path = hooks_.steamPath ? hooks_.steamPath() : QString();
    SteamButton_->setToolTip(hooks_.steamTip ? hooks_.steamTip(path) : path);
}

}  // namespace vistral::ui
