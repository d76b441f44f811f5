#include "ui/GridFilterField.h"

#include <QKeyEvent>
#include <QShortcut>
#include <utility>

namespace vistral::ui {

GridFilterField::GridFilterField(QWidget* window, std::function<void(const QString&)> changed,
                                 std::function<void()> closed)
    : QLineEdit(window), closed_(std::move(closed)) {
    setObjectName(QStringLiteral("FilterField"));
    setClearButtonEnabled(true);
    hide();
    for (const QKeySequence& key :
         {QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::Key_Slash)}) {
        // A '/' typed into the field is text: a line edit takes printable keys first.
        auto* shortcut = new QShortcut(key, window);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &GridFilterField::Open);
    }
    connect(this, &QLineEdit::textChanged, this,
            [changed = std::move(changed)](const QString& text) { changed(text); });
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

void GridFilterField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Close();
        if (closed_) {
            closed_();
        }
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace vistral::ui
