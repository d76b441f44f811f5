#pragma once
// The scan range dialog: the two fixed numbers of the address sweep and its
// ranges of subnets and computers.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vistral::ui {

class TSett : public QDialog {
    Q_OBJECT
  public:
    explicit TSett(QWidget* parent = nullptr);

    static constexpr int kClientWidth = 255;
    static constexpr int kClientHeight = 174;

    QLineEdit* Edit1() const { return Edit1_; }  // first number
    QLineEdit* Edit2() const { return Edit2_; }  // second number
    QLineEdit* subF() const { return subF_; }
    QLineEdit* subT() const { return subT_; }
    QLineEdit* compF() const { return compF_; }
    QLineEdit* compT() const { return compT_; }
    QLabel* Label9() const { return Label9_; }         // the stored range in one line
    QPushButton* Button1() const { return Button1_; }  // OK
    QPushButton* Button2() const { return Button2_; }  // Cancel
    // This computer's networks, a menu; choosing one fills the fields.
    QToolButton* Nets() const { return Nets_; }
    // Shown while the fields hold a chosen network that they cannot hold whole.
    QLabel* NetsClipped() const { return NetsClipped_; }
    // Every third number swept, not every other one; its note says which.
    QCheckBox* EverySubnet() const { return EverySubnet_; }

  private:
    QLineEdit* Edit1_;
    QLineEdit* Edit2_;
    QLineEdit* subF_;
    QLineEdit* subT_;
    QLineEdit* compF_;
    QLineEdit* compT_;
    QLabel* Label9_;
    QPushButton* Button1_;
    QPushButton* Button2_;
    QToolButton* Nets_;
    QLabel* NetsClipped_;
    QCheckBox* EverySubnet_;
};

}  // namespace vistral::ui
