#pragma once
// The anti-cheat path dialog: where cdeath.exe lives, with its handlers.

#include <QDialog>

#include "ui/GameLaunchForm.h"

class QLineEdit;
class QPushButton;
class QToolButton;

namespace vistral::ui {

// The setting cdp and the file dialog. Nothing here writes the settings
// store: cdp reaches it with the next write for any reason.
struct AnticheatPathHooks {
    std::function<QString()> cdp;
    std::function<void(const QString&)> setCdp;
    BrowseFile browse;
};

class TCDF : public QDialog {
    Q_OBJECT
  public:
    explicit TCDF(QWidget* parent = nullptr);

    static constexpr int kClientWidth = 337;
    static constexpr int kClientHeight = 66;

    QLineEdit* Edit1() const { return Edit1_; }                  // the anti-cheat path
    QToolButton* SpeedButton1() const { return SpeedButton1_; }  // Browse...
    QPushButton* Button1() const { return Button1_; }            // OK

    void SetHooks(AnticheatPathHooks hooks) { hooks_ = std::move(hooks); }

    // Where the browse starts: the anti-cheat's usual place in the default
    // Wine prefix.
    static QString UsualFolder();
    static QString UsualPath();
    static QStringList Filters();

    // Shows the stored path, then the dialog modally, centred on `over` when given.
    int Open(const QWidget* over = nullptr);

    void SpeedButton1Click();  // Browse: a chosen file becomes cdp at once
    void Button1Click();       // OK: cdp as typed, unchecked

  private:
    AnticheatPathHooks hooks_;
    QLineEdit* Edit1_;
    QToolButton* SpeedButton1_;
    QPushButton* Button1_;
};

}  // namespace vistral::ui
