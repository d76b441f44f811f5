#pragma once
// The About box: a borderless window with a title strip, the About picture
// that carries the whole text, three contact spots over it and a button.

#include <QWidget>

class QFrame;
class QLabel;
class QToolButton;

namespace vistral::ui {

class TMyAboutForm : public QWidget {
    Q_OBJECT
  public:
    explicit TMyAboutForm(QWidget* parent = nullptr);

    static constexpr int kWidth = 407;
    static constexpr int kHeight = 240;
    static constexpr int kStripHeight = 27;

    QFrame* Shape1() const { return Shape1_; }  // the title strip
    QLabel* Label1() const { return Label1_; }  // "About"
    QLabel* Image1() const { return Image1_; }  // the picture, drawn under everything else
    QToolButton* SpeedButton1() const { return SpeedButton1_; }  // "X"
    QToolButton* SpeedButton2() const { return SpeedButton2_; }  // "Affirmative."
    // The contact spots: e-mail, instant messenger, web site.
    QLabel* Label2() const { return Label2_; }
    QLabel* Label3() const { return Label3_; }
    QLabel* Label4() const { return Label4_; }

  private:
    QFrame* Shape1_;
    QLabel* Label1_;
    QLabel* Image1_;
    QToolButton* SpeedButton1_;
    QToolButton* SpeedButton2_;
    QLabel* Label2_;
    QLabel* Label3_;
    QLabel* Label4_;
};

}  // namespace vistral::ui
