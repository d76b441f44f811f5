#pragma once
// The form the two game launch settings dialogs share: the launch parameters,
// a button that restores the standard ones, and the game's executable path.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vistral::ui {

struct GameLaunchCaptions {
    const char* formName;
    QString windowTitle;
    QString parameters;  // Label3
    QString directory;   // Label1
    QString path;        // Label2
};

class GameLaunchForm : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kClientHeight = 151;

    QLabel* Label1() const { return Label1_; }                   // directory caption
    QLabel* Label2() const { return Label2_; }                   // the stored executable path
    QLabel* Label3() const { return Label3_; }                   // parameters caption
    QLineEdit* Edit1() const { return Edit1_; }                  // launch parameters
    QToolButton* SpeedButton1() const { return SpeedButton1_; }  // Default
    QPushButton* Button1() const { return Button1_; }            // Browse...
    QPushButton* Button2() const { return Button2_; }            // OK

  protected:
    GameLaunchForm(const GameLaunchCaptions& captions, int clientWidth, QWidget* parent);

  private:
    QLabel* Label1_;
    QLabel* Label2_;
    QLabel* Label3_;
    QLineEdit* Edit1_;
    QToolButton* SpeedButton1_;
    QPushButton* Button1_;
    QPushButton* Button2_;
};

}  // namespace vistral::ui
