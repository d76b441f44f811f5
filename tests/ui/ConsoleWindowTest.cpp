// The console window on its own: the command history walked with Up and
// Down, the commands its buttons make, and the server's output shown as
// plain text with its control characters made visible.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "ui/CommandHistory.h"
#include "ui/ConsoleWindow.h"

namespace vistral::ui {
namespace {

// Up and Down from the line as typed; each step is what the line then holds,
// or "-" where the step changes nothing.
TEST(CommandHistory, UpAndDownWalkTheCommandsAndGiveBackTheTypedLine) {
    const struct {
        const char* name;
        std::vector<QString> added;
        QString typed;
        std::string keys;  // u: Up, d: Down
        std::vector<QString> shown;
    } cases[] = {
        {"empty", {}, "half", "ud", {"-", "-"}},
        {"walk and back",
         {"status", "maps *", "kick #2"},
         "chang",
         "uuudd d",
         {"kick #2", "maps *", "status", "maps *", "kick #2", "chang"}},
        {"oldest stays", {"a", "b"}, "", "uuu", {"b", "a", "-"}},
        {"repeat kept once", {"status", "status", "users"}, "", "uuu", {"users", "status", "-"}},
        {"empty not kept", {"status", "", "users"}, "", "uuu", {"users", "status", "-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandHistory history;
        for (const QString& command : c.added) {
            history.Add(command);
        }
        std::vector<QString> shown;
        for (const char key : c.keys) {
            if (key == ' ') {
                continue;
            }
            const std::optional<QString> step =
                key == 'u' ? history.Older(c.typed) : history.Newer();
            shown.push_back(step.value_or(QStringLiteral("-")));
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(CommandHistory, KeepsTheLastHundredCommands) {
    CommandHistory history;
    for (int i = 0; i < 130; ++i) {
        history.Add(QString::number(i));
    }
    EXPECT_EQ(history.Size(), CommandHistory::kMostCommands);
    std::optional<QString> oldest;
    while (const std::optional<QString> step = history.Older({})) {
        oldest = step;
    }
    EXPECT_EQ(oldest, QStringLiteral("30"));
}

struct Fixture {
    QStringList sent;
    ConsoleWindow window{
        {.send = [this](const QString& command) { sent << command; }, .closed = nullptr}};
};

TEST(ConsoleWindow, TheLineAndTheButtonsSendTheirCommandsAndTheLineKeepsItsHistory) {
    Fixture f;
    QLineEdit* line = f.window.CommandLine();
    line->setText(QStringLiteral("  sv_gravity 400 "));
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_TRUE(line->text().isEmpty());
    f.window.StatusButton()->click();
    f.window.RestartButton()->click();
    f.window.SetMaps({"de_dust2", "cs_office"});
    f.window.MapChoice()->setCurrentIndex(1);
    f.window.ChangeMapButton()->click();
    f.window.MapChoice()->setCurrentText(QString());  // nothing chosen: nothing sent
    f.window.ChangeMapButton()->click();
    EXPECT_EQ(f.sent, (QStringList{"sv_gravity 400", "status", "mp_restartgame 1",
                                   "changelevel cs_office"}));

    // The buttons' commands are in the history too, newest first.
    line->setText(QStringLiteral("typ"));
    QTest::keyClick(line, Qt::Key_Up);
    EXPECT_EQ(line->text(), QStringLiteral("changelevel cs_office"));
    QTest::keyClick(line, Qt::Key_Up);
    QTest::keyClick(line, Qt::Key_Up);
    QTest::keyClick(line, Qt::Key_Up);
    EXPECT_EQ(line->text(), QStringLiteral("sv_gravity 400"));
    QTest::keyClick(line, Qt::Key_Down);
    EXPECT_EQ(line->text(), QStringLiteral("status"));
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(line, Qt::Key_Down);
    }
    EXPECT_EQ(line->text(), QStringLiteral("typ"));

    // While a command runs nothing more goes.
    f.window.SetBusy(true);
    QTest::keyClick(line, Qt::Key_Return);
    f.window.StatusButton()->click();
    EXPECT_EQ(f.sent.size(), 4);
    EXPECT_EQ(line->text(), QStringLiteral("typ"));
    f.window.SetBusy(false);
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(f.sent.back(), QStringLiteral("typ"));
}

TEST(ConsoleWindow, OutputIsPlainTextOnItsLinesWithControlCharactersShown) {
    Fixture f;
    f.window.ShowSent(QStringLiteral("status"));
    // Markup, a bell, a right-to-left override, CR LF line ends, a Windows-1251 line.
    f.window.ShowOutput(
        "hostname: <img src=\"/dev/zero\">&<b>x</b>\r\n"
        "bell\x07 \xE2\x80\xAEreversed\n"
        "\xCF\xF0\xE8\xE2\xE5\xF2\n");
    const QString shown = f.window.Output()->toPlainText();
    EXPECT_EQ(shown.split(QLatin1Char('\n')),
              (QStringList{"> status", "hostname: <img src=\"/dev/zero\">&<b>x</b>",
                           QStringLiteral("bell\uFFFD \uFFFDreversed"), QStringLiteral("Привет")}))
        << shown.toStdString();
}

TEST(ConsoleWindow, TheCaptionIsTheServersNameAndAddressAsText) {
    Fixture f;
    f.window.SetServer(ShownText::FromServer("<b>Arena</b>\n"), QStringLiteral("127.0.0.2:27015"));
    EXPECT_EQ(f.window.windowTitle(), QStringLiteral("<b>Arena</b>\uFFFD \u2014 127.0.0.2:27015"));
}

}  // namespace
}  // namespace vistral::ui
