// The real boxes show what they are given as text: a launch's confirmation
// quotes the server's map, a refused folder the server's folder, and neither is
// ever read as markup.
#include "app/Prompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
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

}  // namespace
}  // namespace vistral::app
