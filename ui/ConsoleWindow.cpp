/*
 * Builds the remote console's widgets and turns typed lines and button clicks into commands for
 * the send hook. Both ways end in Send, which refuses while busy_ is set, records the command in
 * history_ and calls the hook. The window neither echoes the command nor marks itself busy: its
 * owner does that through ShowSent and SetBusy, then passes the answer to ShowOutput. Server
 * output and map names go through ShownText before they reach a widget.
 */
#include "ui/ConsoleWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vistral::ui {
namespace {

// `parent` owns the component, so the raw pointers the window keeps need no delete.
template <typename T>
T* Named(QWidget* parent, const char* name) {
    auto* component = new T(parent);
    component->setObjectName(QLatin1String(name));
    return component;
}

}  // namespace

ConsoleWindow::ConsoleWindow(Hooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("Console"));
    resize(640, 420);

    auto* passwordLabel = Named<QLabel>(this, "PasswordLabel");
    password_ = Named<QLineEdit>(this, "Password");
    password_->setEchoMode(QLineEdit::Password);
    passwordLabel->setBuddy(password_);
    remember_ = Named<QCheckBox>(this, "Remember");

    output_ = Named<QPlainTextEdit>(this, "Output");
    output_->setReadOnly(true);
    output_->setUndoRedoEnabled(false);
    output_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A block is one line here, so an answer of many lines counts as many, not as one append.
    output_->setMaximumBlockCount(kMostLines);
    output_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    command_ = Named<QLineEdit>(this, "Command");
    // The filter sees Up and Down before the line edit does; eventFilter uses them to walk the
    // history.
    command_->installEventFilter(this);
    send_ = Named<QPushButton>(this, "Send");
    status_ = Named<QPushButton>(this, "StatusButton");
    restart_ = Named<QPushButton>(this, "RestartButton");
    auto* mapLabel = Named<QLabel>(this, "MapLabel");
    maps_ = Named<QComboBox>(this, "Maps");
    maps_->setEditable(true);
    // Otherwise Enter would add the typed text to the list, which is to hold the server's maps
    // alone.
    maps_->setInsertPolicy(QComboBox::NoInsert);
    maps_->setMinimumContentsLength(16);
    mapLabel->setBuddy(maps_);
    changeMap_ = Named<QPushButton>(this, "ChangeMap");
    state_ = Named<QLabel>(this, "State");
    // Left to guess the format, QLabel would render text that looks like HTML as markup.
    state_->setTextFormat(Qt::PlainText);
    state_->setWordWrap(true);

    auto* top = new QHBoxLayout;
    top->addWidget(passwordLabel);
    top->addWidget(password_, 1);
    top->addWidget(remember_);
    auto* line = new QHBoxLayout;
    line->addWidget(command_, 1);
    line->addWidget(send_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status_);
    buttons->addWidget(restart_);
    buttons->addSpacing(12);
    buttons->addWidget(mapLabel);
    buttons->addWidget(maps_, 1);
    buttons->addWidget(changeMap_);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(output_, 1);
    column->addLayout(line);
    column->addLayout(buttons);
    column->addWidget(state_);

    connect(command_, &QLineEdit::returnPressed, this, &ConsoleWindow::SendLine);
    connect(send_, &QPushButton::clicked, this, &ConsoleWindow::SendLine);
    connect(status_, &QPushButton::clicked, this, [this] { Send(QStringLiteral("status")); });
    connect(restart_, &QPushButton::clicked, this,
            [this] { Send(QStringLiteral("mp_restartgame 1")); });
    // The box is editable, so the map need not be in the list; blank text sends nothing.
    connect(changeMap_, &QPushButton::clicked, this, [this] {
        const QString map = maps_->currentText().trimmed();
        if (!map.isEmpty()) {
            Send(QStringLiteral("changelevel ") + map);
        }
    });
    // Tab goes from the password straight to the command line, past the tick and the output
    // created between them.
    setTabOrder(password_, command_);
    command_->setFocus();
}

void ConsoleWindow::SetServer(const ShownText& name, const QString& address) {
    const ShownText caption =
        name.IsEmpty() ? ShownText::FromText(address)
                       : name + ShownText::FromText(QStringLiteral(" \u2014 ") + address);
    setWindowTitle(caption.Plain());
}

void ConsoleWindow::SetPassword(const QString& password, bool remembered) {
    password_->setText(password);
    remember_->setChecked(remembered);
}

QString ConsoleWindow::Password() const {
    return password_->text();
}

bool ConsoleWindow::RememberTicked() const {
    return remember_->isChecked();
}

void ConsoleWindow::ShowSent(const QString& command) {
    output_->appendPlainText(QStringLiteral("> ") + ShownText::FromText(command).Plain());
}

// One closing line break is dropped because appendPlainText starts a new paragraph itself; kept,
// it would leave a blank line after each answer. So "a\r\nb\n" is shown as the lines "a" and "b",
// and a lone "\n" shows nothing.
void ConsoleWindow::ShowOutput(std::string_view bytes) {
    if (bytes.ends_with('\n')) {
        bytes.remove_suffix(1);
    }
    if (bytes.empty()) {
        return;
    }
    // Each line is read on its own (one may be UTF-8, the next Windows-1251);
    // only the line breaks are the server's to make.
    QString shown;
    // With no break left, find gives npos and min turns it into the size, so the last line runs
    // through the same body and then ends the loop. For "a\r\nb", end is first 2 and the line "a",
    // then 1 and the line "b".
    while (true) {
        const std::size_t end = std::min(bytes.find('\n'), bytes.size());
        std::string_view line = bytes.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        shown += ShownText::FromServer(line).Plain();
        if (end == bytes.size()) {
            break;
        }
        shown += QLatin1Char('\n');
        bytes.remove_prefix(end + 1);
    }
    output_->appendPlainText(shown);
}

void ConsoleWindow::ShowState(const ShownText& state) {
    state_->setText(state.Plain());
}

// Disabling the buttons is not enough, as Enter in the command line still reaches SendLine; busy_
// stops that. The command line stays enabled, so the next command can be typed meanwhile.
void ConsoleWindow::SetBusy(bool busy) {
    busy_ = busy;
    for (QPushButton* button : {send_, status_, restart_, changeMap_}) {
        // A button clicked keeps the focus in the command line, not in the
        // password field Qt would pass it to once the button is disabled.
        if (busy && button->hasFocus()) {
            command_->setFocus();
        }
        button->setEnabled(!busy);
    }
}

// Refilling the box overwrites its edit text, so a half-typed map is saved first and put back
// last.
void ConsoleWindow::SetMaps(const std::vector<std::string>& maps) {
    const QString typed = maps_->currentText();
    maps_->clear();
    for (const std::string& map : maps) {
        maps_->addItem(ShownText::FromServer(map).Plain());
    }
    maps_->setCurrentText(typed);
}

void ConsoleWindow::PutCommand(const QString& command) {
    command_->setText(command);
    command_->setFocus();
}

// The command joins the history before the hook runs, so it can be recalled even if sending it
// fails.
void ConsoleWindow::Send(const QString& command) {
    if (busy_ || command.isEmpty()) {
        return;
    }
    history_.Add(command);
    if (hooks_.send) {
        hooks_.send(command);
    }
}

// Send's check is repeated here because the line is cleared first: without it, Enter while busy
// would lose what was typed.
void ConsoleWindow::SendLine() {
    const QString command = command_->text().trimmed();
    if (busy_ || command.isEmpty()) {
        return;
    }
    command_->clear();
    Send(command);
}

// Up and Down are consumed even when the history has nothing to give; the line then keeps its
// text.
bool ConsoleWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == command_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            const std::optional<QString> shown =
                key == Qt::Key_Up ? history_.Older(command_->text()) : history_.Newer();
            if (shown) {
                command_->setText(*shown);
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The hook runs while the widgets still exist, so the owner can read Password and RememberTicked
// from it.
void ConsoleWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (hooks_.closed) {
        hooks_.closed();
    }
}

}  // namespace vistral::ui
