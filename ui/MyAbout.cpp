/*
 * Builds a frameless window of fixed size and animates its opacity and its mask. About1Click
 * starts the fade and applies the first frame before showing; the show event then cuts the window
 * to its shape. Both buttons start a closing effect, which ends by hiding the window. A timer
 * drives either animation through Tick, which asks FramesDue how many frames are due and has
 * AdvanceAnimation apply them. The two share one set of frame counters and one clock, so only one
 * runs at a time, and the closing frames are cut from outline_, which the showing has to build
 * first.
 */
#include "ui/MyAbout.h"

#include <QCloseEvent>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QToolButton>
#include <QWindow>
#include <algorithm>

#include "ui/FormParts.h"

// The picture lives in the program; a static library needs its resources pulled in by name.
static void InitAboutResources() {
    // The macro declares a function of the global namespace, so it has to be used outside any
    // namespace; that is why this wrapper stands before vistral::ui.
    Q_INIT_RESOURCE(about);
}

namespace vistral::ui {
namespace {

const QColor kStripColour(0x1B, 0x17, 0x3C);
const QColor kSkyBlue(0xA6, 0xCA, 0xF0);
const QColor kBarColour(0x4C, 0x47, 0x8C);

// The contact targets; addresses of the project that reach no stranger.
const QUrl kMailTarget(QStringLiteral("mailto:vistral@example.org"));
const QUrl kChatTarget(QStringLiteral("https://example.org/vistral/chat"));
const QUrl kWebTarget(QStringLiteral("https://example.org/vistral"));

// 240 / 3 + 1 = 81 frames, for the opacities 0, 3, ..., 240: the one extra is the fully
// transparent start.
constexpr int kFadeFrames = TMyAboutForm::kFadeTop / TMyAboutForm::kFadeStep + 1;
constexpr int kSquare = 20;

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

// A figure given by its edges, right and bottom excluded; edges in the wrong order
// are swapped, so (204, 0, 203, 240) is the one column 203.
QRect Edges(int left, int top, int right, int bottom) {
    return QRect(std::min(left, right), std::min(top, bottom), std::abs(right - left),
                 std::abs(bottom - top));
}

QRegion Rectangle(int left, int top, int right, int bottom) {
    return QRegion(Edges(left, top, right, bottom));
}

QRegion Ellipse(int left, int top, int right, int bottom) {
    return QRegion(Edges(left, top, right, bottom), QRegion::Ellipse);
}

// Counts whole squares only: a width of 407 gives 20, with 7 pixels left over that
// ApplyClosingFrame reaches through one more column.
int SquareColumns(QSize size) {
    return size.width() / kSquare;
}

int SquareRows(QSize size) {
    return size.height() / kSquare;
}

// Each count belongs to the formula of the same effect in ApplyClosingFrame; a start or step
// changed in one place has to change in the other.
int ClosingFrames(int effect, QSize size) {
    switch (effect) {
        case TMyAboutForm::OpeningHole:
            return 120 / 3 - 1;  // 120, 117, ..., 6
        case TMyAboutForm::Shrinking:
            return 120 / 2 + 1;  // 0, 2, ..., 120
        case TMyAboutForm::RandomSquares:
            // At 407 by 240 this is 2 * 20 * 12 = 480 draws, about two for each square, as draws
            // can repeat. The lower bound keeps one frame for a window smaller than a square.
            return std::max(1, 2 * SquareColumns(size) * SquareRows(size));
        default:
            return 204 / 2 - 1;  // 204, 202, ..., 4
    }
}

}  // namespace

// Registers the resources before giving the path. As the constructor's default argument it runs
// before the constructor's body, so the picture can be read there.
QString TMyAboutForm::DefaultPicture() {
    InitAboutResources();
    return QStringLiteral(":/about/about.jpg");
}

TMyAboutForm::TMyAboutForm(QWidget* parent, const QString& picture)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("MyAboutForm"));
    setFont(PixelFont(font(), kFormFontPixels));
    SetBackground(this, FaceColour());
    setFixedSize(kWidth, kHeight);

    // The picture lies under the spots and the button.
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
    // At 407 by 240 the button lies from 159 to 248 across and from 210 to 235 down, inside the
    // tab that WindowShape leaves between 144 and 263.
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

    // The filter tells these apart by pointer: the first three drag the window, and any other
    // counts as a contact spot, the last one by elimination. A widget added here needs its own
    // branch in eventFilter.
    for (QWidget* handle : {static_cast<QWidget*>(Shape1_), static_cast<QWidget*>(Label1_),
                            static_cast<QWidget*>(Image1_), static_cast<QWidget*>(Label2_),
                            static_cast<QWidget*>(Label3_), static_cast<QWidget*>(Label4_)}) {
        handle->installEventFilter(this);
    }
    connect(SpeedButton1_, &QToolButton::clicked, this, &TMyAboutForm::BI_PlasmaButton1Click);
    connect(SpeedButton2_, &QToolButton::clicked, this, &TMyAboutForm::BI_PlasmaButton1Click);

    // Between ticks the window repaints, so every frame can be seen.
    ticker_.setTimerType(Qt::PreciseTimer);
    connect(&ticker_, &QTimer::timeout, this, &TMyAboutForm::Tick);

    startMove_ = [this] {
        // The handle is null until the window has a native window, so a drag before that does
        // nothing.
        if (QWindow* window = windowHandle()) {
            window->startSystemMove();
        }
    };

    // Gives outline_ and random_ their first values; SetRandomSource can replace the latter
    // afterwards, but another call of FormCreate would undo that.
    FormCreate();
    LoadPicture(picture);
}

void TMyAboutForm::FormCreate() {
    outline_ = QRegion(0, 0, width(), height());
    random_ = [](int lowest, int highest) {
        // bounded() leaves out its upper end, hence the + 1: random_(0, 3) can give 3.
        return QRandomGenerator::global()->bounded(lowest, highest + 1);
    };
}

bool TMyAboutForm::LoadPicture(const QString& picture) {
    // Only a JPEG will do; anything else, or a damaged one, leaves the box without a picture.
    QImageReader reader(picture, QByteArrayLiteral("jpeg"));
    const QImage image = reader.read();
    if (image.isNull()) {
        // Takes away a picture loaded earlier, so a failed load does not leave the old one
        // standing.
        Image1_->clear();
        return false;
    }
    Image1_->setPixmap(QPixmap::fromImage(image));
    return true;
}

// At 407 by 240, y is 160. The panel fills the full width down to 160, and circles 36 across round
// its corners down to 178. Below that the middle narrows to 126 to 281, and the tab, rounded at
// both ends, reaches down to 240. The steps of 18 and 36 are fixed, so only the panel stretches
// with the size.
QRegion TMyAboutForm::WindowShape(QSize size) {
    const int w = size.width();
    const int h = size.height();
    const int y = (h / 3) * 2;
    QRegion shape = Rectangle(0, 0, w, y);
    shape += Ellipse(1, y - 18, 36, y + 18);
    shape += Ellipse(w - 36, y - 18, w, y + 18);
    shape += Rectangle(18, y, w - 18, y + 18);
    shape += Rectangle(108, y + 18, w - 108, y + 36);
    // The circles bite into the strip added just before, which makes the concave curves; taken
    // away before that strip is added, they would be filled in again.
    shape -= Ellipse(90, y + 18, 126, y + 54);
    shape -= Ellipse(w - 126, y + 18, w - 90, y + 54);
    shape += Rectangle(126, y + 18, w - 126, h - 18);
    shape += Rectangle(144, h - 18, w - 144, h);
    shape += Ellipse(w - 162, h - 36, w - 126, h);
    shape += Ellipse(126, h - 36, 162, h);
    return shape;
}

void TMyAboutForm::FormResize() {
    const QRegion shape = WindowShape(size());
    // The outline starts as the whole rectangle and can only shrink here; at the fixed size a
    // repeated call changes nothing. Setting the mask anew also brings back what a closing effect
    // had cut away.
    outline_ &= shape;
    setMask(shape);
    update();
}

void TMyAboutForm::About1Click(QWidget* mainWindow) {
    // Drops a closing effect still running, which would otherwise go on to hide the box just
    // opened.
    StopAnimation();
    owner_ = mainWindow;
    if (mainWindow != nullptr) {
        const QRect over = mainWindow->frameGeometry();
        // Centres on the frame, title bar included: a window at (100, 100) of 800 by 600 puts the
        // box at (296, 280).
        move(over.x() + (over.width() - width()) / 2, over.y() + (over.height() - height()) / 2);
    }
    StartAnimation(Animation::Fade, kFadeFrames, kFadeMs);
    AdvanceAnimation();  // transparent before it is first drawn
    if (isVisible()) {
        FormResize();  // showing again: the shape is rebuilt all the same
    } else {
        show();  // the show event builds the shape
    }
    raise();
}

bool TMyAboutForm::Shape1MouseMove(Qt::MouseButtons buttons) {
    if (!buttons.testFlag(Qt::LeftButton)) {
        return false;
    }
    // A widget that holds the mouse would keep the events from the window system's move, so it
    // lets go first.
    if (QWidget* grabber = QWidget::mouseGrabber()) {
        grabber->releaseMouse();
    }
    if (startMove_) {
        startMove_();
    }
    return true;
}

void TMyAboutForm::BI_PlasmaButton1Click() {
    if (animation_ == Animation::Closing) {
        return;  // already dissolving
    }
    StopAnimation();  // a fade still running stays where it got to
    // A source set from outside may return anything; the clamp keeps the effect within the four.
    // It has to be chosen before ClosingFrames is asked, since the count depends on it.
    effect_ = std::clamp(random_(0, 3), 0, 3);
    // The random squares eat this region up, so each closing starts from the full outline again.
    remaining_ = outline_;
    StartAnimation(Animation::Closing, ClosingFrames(effect_, size()), kClosingMs);
}

void TMyAboutForm::Label2Click() {
    Open(kMailTarget);
}

void TMyAboutForm::Label3Click() {
    Open(kChatTarget);
}

void TMyAboutForm::Label4Click() {
    Open(kWebTarget);
}

void TMyAboutForm::FormClose() {
    // The outline is a value, nothing to release; it stays good for the next showing.
    StopAnimation();
}

// Without an opener set, a click on a contact spot does nothing.
void TMyAboutForm::Open(const QUrl& target) {
    if (openUrl_) {
        openUrl_(target);
    }
}

bool TMyAboutForm::AdvanceAnimation() {
    if (animation_ == Animation::None) {
        return false;
    }
    if (frame_ >= frames_) {
        // Read before StopAnimation, which resets animation_ to None.
        const bool closing = animation_ == Animation::Closing;
        StopAnimation();
        if (closing) {
            hide();  // not closed: the next opening shapes and fades it again
        }
        return false;
    }
    if (animation_ == Animation::Fade) {
        // The last frame, 80, gives 240 / 255, about 0.94, so the box stays slightly translucent
        // after the fade.
        setWindowOpacity(frame_ * kFadeStep / 255.0);
    } else {
        ApplyClosingFrame(frame_);
    }
    ++frame_;
    return true;
}

void TMyAboutForm::ApplyClosingFrame(int step) {
    const int w = width();
    const int h = height();
    QRegion frame;
    switch (effect_) {
        case OpeningHole: {
            // Step 0 gives 120, where top and bottom meet at a height of 240 and nothing is cut.
            // Step 38 gives 6 and leaves a rim 6 pixels wide, which goes when the box is hidden.
            const int n = 120 - 3 * step;
            frame = outline_ - Rectangle(n, n, w - n, h - n);
            break;
        }
        case Shrinking: {
            // The last step gives 120, where the rectangle has no height left at 240, so the frame
            // is empty.
            const int n = 2 * step;
            frame = outline_ & Rectangle(n, n, w - n, h - n);
            break;
        }
        case RandomSquares: {
            // The draw runs from -1 to 20 at a width of 407. Column 20 starts at 400 and takes the
            // last 7 pixels; -1 counts as 0, so the first column comes up twice as often as
            // another.
            const int column = std::max(0, random_(-1, SquareColumns(size())));
            const int row = std::max(0, random_(-1, SquareRows(size())));
            remaining_ -= QRegion(column * kSquare, row * kSquare, kSquare, kSquare);
            frame = remaining_;
            break;
        }
        default: {
            // The slit opens from the middle column to both sides, from 204 down to 4, and leaves
            // 4 pixels at each edge before the box is hidden.
            const int n = 204 - 2 * step;
            frame = outline_ - Rectangle(n, 0, w - n, h);
            break;
        }
    }
    frame &= outline_;
    // What the last mask showed and this frame does not. It has to be worked out before setMask
    // replaces that mask, and an empty mask stands for the whole rectangle.
    const QRegion uncovered = (mask().isEmpty() ? QRegion(rect()) : mask()) - frame;
    // An empty mask would mean no mask at all, the whole rectangle; a region off
    // the window shows nothing instead.
    setMask(frame.isEmpty() ? QRegion(-1, -1, 1, 1) : frame);
    // Without a compositor the window beneath must repaint what the frame uncovered,
    // and ours does not on its own while the box dissolves.
    if (owner_ != nullptr && owner_->isVisible() && !uncovered.isEmpty()) {
        // The region is in the box's coordinates; going through global ones shifts it into the
        // owner's. The owner is held by a QPointer, so one already destroyed reads as null above.
        owner_->update(uncovered.translated(owner_->mapFromGlobal(mapToGlobal(QPoint(0, 0)))));
    }
}

int TMyAboutForm::FramesDue(int applied, int total, qint64 elapsedMs, qint64 durationMs) {
    const int left = total - applied;
    if (left <= 0) {
        return 1;  // the call that finishes the animation
    }
    // Rounds up, so the first frame is due as soon as a millisecond has passed. For 81 frames in
    // 300 ms, 100 ms give a target of 27, and with 20 applied 7 are due. A duration of zero makes
    // all frames due at once.
    const qint64 target =
        durationMs <= 0 ? total : (qint64{total} * elapsedMs + durationMs - 1) / durationMs;
    // Never more than what is left: the finishing call waits for a later tick, so the last frame
    // can still be painted.
    return static_cast<int>(std::clamp<qint64>(target - applied, 0, left));
}

void TMyAboutForm::StartAnimation(Animation animation, int frames, qint64 durationMs) {
    animation_ = animation;
    frame_ = 0;
    frames_ = frames;
    duration_ = durationMs;
    clock_.start();
    // The fade ticks every 300 / 81 = 3 ms. The floor of 1 keeps an effect with more frames than
    // milliseconds from asking for an interval of 0; FramesDue then makes up the difference.
    ticker_.start(static_cast<int>(std::max<qint64>(1, durationMs / std::max(1, frames))));
}

// The frame counters and effect_ stay as they are, so ClosingEffect still tells the last effect
// afterwards.
void TMyAboutForm::StopAnimation() {
    ticker_.stop();
    animation_ = Animation::None;
}

void TMyAboutForm::Tick() {
    const int due = FramesDue(frame_, frames_, clock_.elapsed(), duration_);
    for (int i = 0; i < due; ++i) {
        // False means the animation has ended and the box may be hidden, so no further frame is
        // applied.
        if (!AdvanceAnimation()) {
            return;
        }
    }
}

bool TMyAboutForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease) {
        return QWidget::eventFilter(watched, event);
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (watched == Shape1_ || watched == Label1_ || watched == Image1_) {
        // Press and move both count, so a drag can begin on either. Once the move is started the
        // event is swallowed.
        if (type != QEvent::MouseButtonRelease && Shape1MouseMove(mouse->buttons())) {
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    // The contact spots: a left click, released over the spot, opens its target.
    auto* spot = static_cast<QWidget*>(watched);
    // A move reports no button of its own, so moves over a spot are passed on here, like other
    // buttons.
    if (mouse->button() != Qt::LeftButton) {
        return QWidget::eventFilter(watched, event);
    }
    // The release goes to the widget that was pressed, even when the mouse has left it, so the
    // position is checked: dragging off the spot cancels the click.
    if (type == QEvent::MouseButtonRelease && spot->rect().contains(mouse->position().toPoint())) {
        if (spot == Label2_) {
            Label2Click();
        } else if (spot == Label3_) {
            Label3Click();
        } else {
            Label4Click();
        }
    }
    return true;
}

void TMyAboutForm::showEvent(QShowEvent* event) {
    // Every showing passes here, so a box hidden by a closing effect gets its full shape back
    // before it is seen.
    FormResize();
    QWidget::showEvent(event);
}

// The dissolve ends in hide(), which sends no close event; this is for a real close, and stops the
// timer from running on behind it.
void TMyAboutForm::closeEvent(QCloseEvent* event) {
    FormClose();
    QWidget::closeEvent(event);
}

}  // namespace vistral::ui
