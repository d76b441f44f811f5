#include "app/Prompts.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace vistral::app {

void QtPrompts::Error(const QString& text) {
    QMessageBox::critical(parent_, QApplication::applicationName(), text);
}

void QtPrompts::Warning(const QString& text) {
    QMessageBox::warning(parent_, QApplication::applicationName(), text);
}

bool QtPrompts::Confirm(const QString& text) {
    return QMessageBox::question(parent_, QApplication::applicationName(), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtPrompts::Message(const QString& text) {
    QMessageBox::information(parent_, QApplication::applicationName(), text);
}

std::optional<QString> QtPrompts::Input(const QString& caption, const QString& label,
                                        const QString& text) {
    bool ok = false;
    const QString answer =
        QInputDialog::getText(parent_, caption, label, QLineEdit::Normal, text, &ok);
    if (!ok) {
        return std::nullopt;
    }
    return answer;
}

}  // namespace vistral::app
