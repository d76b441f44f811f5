#include "ui/GridFilterField.h"

#include <QKeyEvent>
#include <QShortcut>
#include <utility>

namespace vistral::ui {

GridFilterField::GridFilterField(QWidget* window, Hooks hooks)
    : QLineEdit(window), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("FilterField"));
    setClearButtonEnabled(true);
    hide();
    // A '/' typed into the field is text: a line edit takes printable keys
    // first. Ctrl+L is the View menu's item.
    auto* slash = new QShortcut(QKeySequence(Qt::Key_Slash), window);
    slash->setContext(Qt::WindowShortcut);
    connect(slash, &QShortcut::activated, this, &GridFilterField::Open);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (hooks_.changed) {
            hooks_.changed(text);
        }
    });
}

void GridFilterField::Open() {
    show();
    setFocus(Qt::ShortcutFocusReason);
    selectAll();
}

void GridFilterField::Close() {
    clear();
    hide();
}

void GridFilterField::Run(const std::function<void()>& hook) {
    if (hook) {
        hook();
    }
}

bool GridFilterField::event(QEvent* event) {
    // The field's own keys before any shortcut of the window: Escape closes
    // the field, not whatever the window gives Escape to; Return joins once.
    if (event->type() == QEvent::ShortcutOverride) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Escape:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                event->accept();
                return true;
            default:
                break;
        }
    }
    return QLineEdit::event(event);
}

void GridFilterField::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            Close();
            Run(hooks_.closed);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Run(hooks_.accepted);
            return;
        case Qt::Key_Down:
            Run(hooks_.intoGrid);
            return;
        default:
            QLineEdit::keyPressEvent(event);
    }
}

bool GridFilterField::focusNextPrevChild(bool next) {
    if (!next) {
        return QLineEdit::focusNextPrevChild(next);
    }
    Run(hooks_.intoGrid);
    return true;
}

}  // namespace vistral::ui
