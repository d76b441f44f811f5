/*
 * Chooses the window a modal should open over and ties the modal to it. PlaceAbove asks
 * TopmostWindow for that window, matches the modal's stay-on-top flag to the other shown windows,
 * then sets the transient parent on the native windows.
 */
#include "ui/ModalPlacement.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace vistral::ui {
namespace {

bool Shown(const QWidget* window) {
    // Compared as types: a tool window's type (the details window's) shares
    // its bits with a popup's.
    return window != nullptr && window->isVisible() && !window->isMinimized() &&
           window->windowType() != Qt::Popup && window->windowType() != Qt::ToolTip;
}

bool StaysOnTop(const QWidget* window) {
    return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

}  // namespace

QWidget* TopmostWindow(QWidget* fallback) {
    if (QWidget* modal = QApplication::activeModalWidget(); Shown(modal)) {
        return modal;
    }
    QWidget* active = QApplication::activeWindow();
    if (Shown(active) && StaysOnTop(active)) {
        return active;
    }
    // A window that stays on top and is not the main window was shown over it.
    QWidget* onTop = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // The first match is kept, except that `fallback` gives way to a later one: with fallback
        // and a details window both on top, the details window wins in either order.
        if (Shown(window) && StaysOnTop(window) && (onTop == nullptr || onTop == fallback)) {
            onTop = window;
        }
    }
    if (onTop != nullptr) {
        return onTop;
    }
    if (Shown(active)) {
        return active;
    }
    return fallback;
}

bool AnyWindowStaysOnTop(const QWidget* except) {
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window != except && Shown(window) && StaysOnTop(window)) {
            return true;
        }
    }
    return false;
}

void PlaceAbove(QWidget& modal, QWidget* fallback) {
    QWidget* over = TopmostWindow(fallback);
    if (over == &modal) {
        over = fallback;
    }
    const bool onTop = AnyWindowStaysOnTop(&modal);
    // Changing a window flag hides a widget that is showing, so the flag is touched only when it
    // differs.
    if (modal.windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
        modal.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    }
    if (over == nullptr || over == &modal || modal.parentWidget() == over) {
        return;
    }
    // Asking for the id creates the native window; before that windowHandle() is null and no
    // transient parent could be set.
    modal.winId();
    if (over->windowHandle() != nullptr && modal.windowHandle() != nullptr) {
        modal.windowHandle()->setTransientParent(over->windowHandle());
    }
}

}  // namespace vistral::ui
