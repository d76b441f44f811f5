/*
 * Converts between the inner height Qt resizes and the outer height callers use, by measuring the
 * native window's frame margins. Set resizes at once and, while no frame is measured, also keeps
 * the request. The event filter measures the frame and then applies that request a single time.
 */
#include "ui/OuterHeight.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include "ui/ScreenFit.h"

namespace vistral::ui {

OuterHeight::OuterHeight(QWidget& window) : window_(window) {
    window_.installEventFilter(this);
}

void OuterHeight::Set(int outer) {
    window_.resize(window_.width(), outer - frame_);
    // With no frame yet, Set(420) makes the inside 420; when a frame of 30 appears the inside
    // becomes 390 and Get still returns 420.
    waiting_ = frame_ == 0 ? std::optional(outer) : std::nullopt;
}

int OuterHeight::FrameOrAllowance() const {
    return frame_ > 0 ? frame_ : kFrameAllowance.top() + kFrameAllowance.bottom();
}

int OuterHeight::Get() const {
    return window_.height() + frame_;
}

bool OuterHeight::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    QWindow* const handle = window_.windowHandle();
    if (watched == &window_ && type == QEvent::Show && handle != nullptr) {
        // A window the window manager frames where it was asked to be moves
        // nowhere: only its exposure follows the framing.
        handle->installEventFilter(this);
    }
    const bool mayBeFramed =
        watched == &window_ ? type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize
                            : type == QEvent::Expose;
    if (mayBeFramed && handle != nullptr && window_.isVisible()) {
        const QMargins margins = handle->frameMargins();
        const int frame = margins.top() + margins.bottom();
        // Zero margins are ignored, so the last measured frame survives.
        if (frame > 0 && frame != frame_) {
            frame_ = frame;
            if (waiting_) {
                const int outer = *waiting_;
                waiting_.reset();
                window_.resize(window_.width(), outer - frame_);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vistral::ui
