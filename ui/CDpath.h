#pragma once
// The anti-cheat path dialog: where cdeath.exe lives.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace vistral::ui {

class TCDF : public QDialog {
    Q_OBJECT
  public:
    explicit TCDF(QWidget* parent = nullptr);

    static constexpr int kClientWidth = 337;
    static constexpr int kClientHeight = 66;

    QLineEdit* Edit1() const { return Edit1_; }                  // the anti-cheat path
    QToolButton* SpeedButton1() const { return SpeedButton1_; }  // Browse...
    QPushButton* Button1() const { return Button1_; }            // OK

  private:
    QLineEdit* Edit1_;
    QToolButton* SpeedButton1_;
    QPushButton* Button1_;
};

}  // namespace vistral::ui
