#include "ui/OuterHeight.h"

#include <QEvent>
#include <QWidget>

namespace vistral::ui {

OuterHeight::OuterHeight(QWidget& window) : window_(window) {
    window_.installEventFilter(this);
}

void OuterHeight::Set(int outer) {
    window_.resize(window_.width(), outer - frame_);
    waiting_.reset();
    if (frame_ == 0) {
        waiting_ = outer;
    }
}

int OuterHeight::Get() const {
    return window_.height() + frame_;
}

bool OuterHeight::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == &window_ && window_.isVisible() &&
        (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize)) {
        const int frame = window_.frameGeometry().height() - window_.height();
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
