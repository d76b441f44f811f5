#include "app/Prompts.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "app/ProgramTitle.h"

namespace vistral::app {
namespace {

QString Title() {
    return QString::fromUtf8(kProgramTitle);
}

}  // namespace

void QtPrompts::Error(const QString& text) {
    QMessageBox::critical(parent_, Title(), text);
}

void QtPrompts::Warning(const QString& text) {
    QMessageBox::warning(parent_, Title(), text);
}

bool QtPrompts::Confirm(const QString& text) {
    return QMessageBox::question(parent_, Title(), text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void QtPrompts::Message(const QString& text) {
    QMessageBox::information(parent_, Title(), text);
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

std::optional<QString> QtPrompts::Password(const QString& caption, const QString& label) {
    bool ok = false;
    const QString answer =
        QInputDialog::getText(parent_, caption, label, QLineEdit::Password, QString(), &ok);
    if (!ok) {
        return std::nullopt;
    }
    return answer;
}

std::optional<QString> QtPrompts::OpenFile(const QString& startFolder, const QString& fileName,
                                           const QStringList& filters) {
    QFileDialog dialog(parent_, QString(), startFolder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    if (!fileName.isEmpty()) {
        dialog.selectFile(fileName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

void QtPrompts::OpenUrl(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

}  // namespace vistral::app
