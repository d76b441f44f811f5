// The real boxes show what they are given as text: a launch's confirmation
// quotes the server's map, a refused folder the server's folder, and neither is
// ever read as markup.
#include "app/Prompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

namespace vistral::app {
namespace {

const QString kHostile = QStringLiteral("Map: <h1>BIG</h1><img src=\"/nonexistent.png\"> &amp;");

// Runs `look` on the modal window the prompt opens, then closes it.
template <typename Window>
void WhenOpen(const std::function<void(Window&)>& look) {
    QTimer::singleShot(0, [look] {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        look(*window);
        window->reject();
    });
}

TEST(QtPrompts, ABoxShowsItsTextAsText) {
    QWidget parent;
    QtPrompts prompts(&parent);
    // The first line too: Qt guesses a text's format from it.
    for (const QString& text : {kHostile, QStringLiteral("Connect?\n\r") + kHostile}) {
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        WhenOpen<QMessageBox>([&](QMessageBox& box) {
            format = box.textFormat();
            shown = box.text();
        });
        prompts.Confirm(text);
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_TRUE(shown.endsWith(kHostile)) << shown.toStdString();
    }
}

TEST(QtPrompts, AnInputBoxShowsItsLabelAsText) {
    QWidget parent;
    QtPrompts prompts(&parent);
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    WhenOpen<QInputDialog>([&](QInputDialog& dialog) {
        auto* label = dialog.findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        format = label->textFormat();
        shown = label->text();
    });
    prompts.Input(QStringLiteral("Edit"), kHostile, QStringLiteral("127.0.0.2:27015"));
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, kHostile);
}

// The join's prompt: the box masked and filled in, the tick as asked, the
// note under it only when there is one, all as text; OK hands back what the
// box and the tick hold then, Cancel nothing.
TEST(QtPrompts, ThePasswordPromptWithItsTick) {
    QWidget parent;
    QtPrompts prompts(&parent);
    struct Case {
        QString password;
        bool ticked;
        QString note;
    };
    const Case cases[] = {
        {QString(), false, QString()},
        {QStringLiteral("kept"), true, kHostile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        QString label, note, filled;
        QLineEdit::EchoMode echo = QLineEdit::Normal;
        bool ticked = !c.ticked, noteAsText = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("PasswordBox"));
            auto* tick = dialog->findChild<QCheckBox*>(QStringLiteral("RememberTick"));
            auto* shown = dialog->findChild<QLabel*>(QStringLiteral("PasswordLabel"));
            ASSERT_TRUE(box && tick && shown);
            label = shown->text();
            filled = box->text();
            echo = box->echoMode();
            ticked = tick->isChecked();
            if (auto* line = dialog->findChild<QLabel*>(QStringLiteral("RunOnlyNote"))) {
                note = line->text();
                noteAsText = line->textFormat() == Qt::PlainText;
            }
            box->setText(QStringLiteral("typed"));
            tick->setChecked(!tick->isChecked());
            dialog->accept();
        });
        const std::optional<PasswordAnswer> answer =
            prompts.TickedPassword({.caption = QStringLiteral("Enter Password"),
                                    .label = QStringLiteral("Password:"),
                                    .password = c.password,
                                    .tick = QStringLiteral("Remember for this server"),
                                    .ticked = c.ticked,
                                    .note = c.note});
        EXPECT_EQ(label, QStringLiteral("Password:"));
        EXPECT_EQ(filled, c.password);
        EXPECT_EQ(echo, QLineEdit::Password);
        EXPECT_EQ(ticked, c.ticked);
        EXPECT_EQ(note, c.note);
        EXPECT_EQ(noteAsText, !c.note.isEmpty());
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->password, QStringLiteral("typed"));
        EXPECT_EQ(answer->ticked, !c.ticked);
    }
    WhenOpen<QDialog>([](QDialog&) {});
    PasswordAsk cancelled;
    cancelled.caption = QStringLiteral("Enter Password");
    EXPECT_FALSE(prompts.TickedPassword(cancelled));
}

}  // namespace
}  // namespace vistral::app
