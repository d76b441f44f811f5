#pragma once
// The About box: a borderless shaped window with a title strip, the About picture
// that carries the whole text, three contact spots over it and a button. It fades
// in when opened and dissolves with one of four effects when closed.

#include <QElapsedTimer>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>

class QFrame;
class QLabel;
class QToolButton;

namespace vistral::ui {

class TMyAboutForm : public QWidget {
    Q_OBJECT
  public:
    // Opens a contact target; the program hands it to the desktop's handler.
    using UrlOpener = std::function<void(const QUrl&)>;
    // A whole number from `lowest` to `highest`, both included, each equally likely.
    using RandomSource = std::function<int(int lowest, int highest)>;
    // Starts the window system's move of the window under the pressed mouse.
    using MoveStarter = std::function<void()>;

    // The picture compiled into the program.
    static QString DefaultPicture();

    // `picture` names the JPEG to show; one that cannot be decoded leaves the box without it.
    explicit TMyAboutForm(QWidget* parent = nullptr, const QString& picture = DefaultPicture());

    static constexpr int kWidth = 407;
    static constexpr int kHeight = 240;
    static constexpr int kStripHeight = 27;

    // The fade's last opacity, out of 255, and its step.
    static constexpr int kFadeTop = 240;
    static constexpr int kFadeStep = 3;
    // How long the fade and a closing effect take: their frames are spread over this
    // time, and a slow display that falls behind catches up, so each ends in time.
    static constexpr qint64 kFadeMs = 300;
    static constexpr qint64 kClosingMs = 600;

    // The closing effects.
    enum Effect { OpeningHole = 0, Shrinking = 1, RandomSquares = 2, OpeningSlit = 3 };

    QFrame* Shape1() const { return Shape1_; }  // the title strip
    QLabel* Label1() const { return Label1_; }  // "About"
    QLabel* Image1() const { return Image1_; }  // the picture, drawn under everything else
    QToolButton* SpeedButton1() const { return SpeedButton1_; }  // "X"
    QToolButton* SpeedButton2() const { return SpeedButton2_; }  // "Affirmative."
    // The contact spots: e-mail, instant messenger, web site.
    QLabel* Label2() const { return Label2_; }
    QLabel* Label3() const { return Label3_; }
    QLabel* Label4() const { return Label4_; }

    void SetUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }
    void SetRandomSource(RandomSource random) { random_ = std::move(random); }
    void SetMoveStarter(MoveStarter starter) { startMove_ = std::move(starter); }

    // Decodes `picture` into Image1; false, and no picture, when it cannot be read.
    bool LoadPicture(const QString& picture);

    // The window's outline at `size`: a wide panel with curved lower corners narrowing
    // through two concave curves into a tab at the bottom centre.
    static QRegion WindowShape(QSize size);
    // The outline that clips every frame of the closing effects.
    QRegion Outline() const { return outline_; }

    // Shows the box centred over `mainWindow` and fades it in from transparent.
    void About1Click(QWidget* mainWindow);

    void FormCreate();
    void FormResize();
    // Starts the system's move of the window while the left button is held; true when it did.
    bool Shape1MouseMove(Qt::MouseButtons buttons);
    // Runs one closing effect, chosen at random, then hides the box.
    void BI_PlasmaButton1Click();
    void Label2Click();
    void Label3Click();
    void Label4Click();
    void FormClose();

    // The animations run on a timer; tests drive them frame by frame here instead.
    // Applies the next frame and returns true; with no frame left, finishes the
    // running animation (the closing hides the box) and returns false.
    bool AdvanceAnimation();
    bool Animating() const { return animation_ != Animation::None; }
    // The effect of the running or the last closing, -1 before the first.
    int ClosingEffect() const { return effect_; }

    // How many frames a tick applies so that `total` frames spread evenly over
    // `durationMs`: none yet, one, or more when a slow display lags behind; the one
    // call after the last frame finishes the animation.
    static int FramesDue(int applied, int total, qint64 elapsedMs, qint64 durationMs);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    enum class Animation { None, Fade, Closing };

    void StartAnimation(Animation animation, int frames, qint64 durationMs);
    void StopAnimation();
    void Tick();
    void ApplyClosingFrame(int step);
    void Open(const QUrl& target);

    QFrame* Shape1_;
    QLabel* Label1_;
    QLabel* Image1_;
    QToolButton* SpeedButton1_;
    QToolButton* SpeedButton2_;
    QLabel* Label2_;
    QLabel* Label3_;
    QLabel* Label4_;

    UrlOpener openUrl_;
    RandomSource random_;
    MoveStarter startMove_;

    QPointer<QWidget> owner_;  // the window the box was opened over
    QRegion outline_;
    QRegion remaining_;  // what the random squares have left of the outline

    QTimer ticker_;
    QElapsedTimer clock_;
    Animation animation_ = Animation::None;
    int frame_ = 0;  // the next frame to apply
    int frames_ = 0;
    qint64 duration_ = 0;
    int effect_ = -1;
};

}  // namespace vistral::ui
