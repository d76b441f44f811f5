/*
 * Shows modal Qt boxes and dialogs and turns their outcome into plain values: a bool, an optional
 * text, or an optional password with its tick. The message boxes are built in ShowBox and the
 * one-line text prompts in AskText; the open-file dialog and the ticked password prompt are built
 * in their own methods. Each of them gets ui::TopmostWindow as its parent, is placed by
 * ui::PlaceAbove just before exec(), and blocks its caller until answered. An empty optional means
 * cancelled, so an accepted empty text stays distinct from it.
 */
#include "app/Prompts.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include "app/LineBreaks.h"
#include "app/ProgramTitle.h"
#include "ui/ModalPlacement.h"

namespace vistral::app {
namespace {

QString Title() {
    return QString::fromUtf8(kProgramTitle);
}

// A box over every window of the program, its text broken at either order of
// CR and LF; the button that answered it.
// A tick under the text, where `tick` holds one, reports whether it was ticked.
QMessageBox::StandardButton ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                    QMessageBox::StandardButtons buttons, const QString& tick = {},
                                    bool* ticked = nullptr) {
    QMessageBox box(icon, Title(), OneLineBreak(text), buttons, ui::TopmostWindow(parent));
    // Boxes show server texts (a map, a folder, a watch-list entry): never as markup.
    box.setTextFormat(Qt::PlainText);
    // The box owns the tick as its parent, so the tick is gone once this function returns and its
    // state has to be read before then.
    auto* check = tick.isEmpty() ? nullptr : new QCheckBox(tick, &box);
    if (check) {
        check->setObjectName(QStringLiteral("DontWarnAgain"));
        box.setCheckBox(check);
    }
    ui::PlaceAbove(box, parent);
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    // A caller that passes `ticked` gets a definite false where no tick was shown.
    if (ticked) {
        *ticked = check && check->isChecked();
    }
    return answer;
}

std::optional<QString> AskText(QWidget* parent, const QString& caption, const QString& label,
                               QLineEdit::EchoMode echo, const QString& text) {
    QInputDialog dialog(ui::TopmostWindow(parent));
    dialog.setWindowTitle(caption);
    dialog.setLabelText(OneLineBreak(label));
    // QInputDialog has no setter for its label's text format, so the label is looked up among the
    // children, after setLabelText has given it its text.
    if (auto* shown = dialog.findChild<QLabel*>()) {
        shown->setTextFormat(Qt::PlainText);
    }
    dialog.setTextEchoMode(echo);
    dialog.setTextValue(text);
    ui::PlaceAbove(dialog, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.textValue();
}

}  // namespace

void QtPrompts::Error(const QString& text) {
    ShowBox(parent_, QMessageBox::Critical, text, QMessageBox::Ok);
}

void QtPrompts::Warning(const QString& text) {
    ShowBox(parent_, QMessageBox::Warning, text, QMessageBox::Ok);
}

bool QtPrompts::WarningWithTick(const QString& text, const QString& tick) {
    bool ticked = false;
    ShowBox(parent_, QMessageBox::Warning, text, QMessageBox::Ok, tick, &ticked);
    return ticked;
}

bool QtPrompts::Confirm(const QString& text) {
    // Any answer but Yes counts as no, closing the box included.
    return ShowBox(parent_, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void QtPrompts::Message(const QString& text) {
    // A plain message: no picture beside it.
    ShowBox(parent_, QMessageBox::NoIcon, text, QMessageBox::Ok);
}

std::optional<QString> QtPrompts::Input(const QString& caption, const QString& label,
                                        const QString& text) {
    return AskText(parent_, caption, label, QLineEdit::Normal, text);
}

std::optional<QString> QtPrompts::Password(const QString& caption, const QString& label) {
    return AskText(parent_, caption, label, QLineEdit::Password, QString());
}

FileDialogStart OpenFileStart(const QString& startFolder, const QString& fileName) {
    QString folder = startFolder;
    // Climbs one parent at a time: with only /games on the disk, /games/hl/maps goes to /games/hl
    // and then stops at /games.
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).path();
        // A root is its own parent, so a missing one would loop forever without this test; the
        // empty folder ends the climb.
        folder = up == folder ? QString() : up;
    }
    if (fileName.isEmpty()) {
        return {folder, {}};
    }
    // For example, /old/maps/a.cfg becomes a.cfg when /old/maps is missing. A relative name is
    // kept as given.
    const QFileInfo file(fileName);
    return {folder,
            file.isAbsolute() && !QFileInfo(file.path()).isDir() ? file.fileName() : fileName};
}

std::optional<QString> QtPrompts::OpenFile(const QString& startFolder, const QString& fileName,
                                           const QStringList& filters) {
    const FileDialogStart start = OpenFileStart(startFolder, fileName);
    QFileDialog dialog(ui::TopmostWindow(parent_), QString(), start.folder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    if (!start.file.isEmpty()) {
        dialog.selectFile(start.file);
    }
    ui::PlaceAbove(dialog, parent_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

void QtPrompts::OpenUrl(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

std::optional<PasswordAnswer> Prompts::TickedPassword(const PasswordAsk& ask) {
    // Only the caption and the label reach the plain prompt. The starting password, the tick's
    // state and the note are dropped, so an ask that starts ticked still comes back unticked.
    const std::optional<QString> typed = Password(ask.caption, ask.label);
    if (!typed) {
        return std::nullopt;
    }
    return PasswordAnswer{*typed, false};
}

std::optional<PasswordAnswer> QtPrompts::TickedPassword(const PasswordAsk& ask) {
    QDialog dialog(ui::TopmostWindow(parent_));
    dialog.setWindowTitle(ask.caption);
    // Widgets appear in the order they are added to this layout, and the dialog on the stack owns
    // them all.
    auto* layout = new QVBoxLayout(&dialog);
    const auto addLabel = [&](const QString& text, const char* name) {
        auto* label = new QLabel(OneLineBreak(text), &dialog);
        label->setObjectName(QLatin1String(name));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        layout->addWidget(label);
        return label;
    };
    QLabel* label = addLabel(ask.label, "PasswordLabel");
    auto* box = new QLineEdit(ask.password, &dialog);
    box->setObjectName(QStringLiteral("PasswordBox"));
    box->setEchoMode(QLineEdit::Password);
    label->setBuddy(box);
    layout->addWidget(box);
    auto* tick = new QCheckBox(ask.tick, &dialog);
    tick->setObjectName(QStringLiteral("RememberTick"));
    tick->setChecked(ask.ticked);
    layout->addWidget(tick);
    if (!ask.note.isEmpty()) {
        addLabel(ask.note, "RunOnlyNote");
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // The button box only emits signals; without these two connections neither button would close
    // the dialog.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Wrapped lines would otherwise make the prompt as narrow as its buttons.
    dialog.setMinimumWidth(dialog.fontMetrics().averageCharWidth() * 50);
    box->setFocus();
    // A starting password is selected whole, so typing replaces it and OK alone keeps it.
    box->selectAll();
    ui::PlaceAbove(dialog, parent_);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return PasswordAnswer{box->text(), tick->isChecked()};
}

}  // namespace vistral::app
