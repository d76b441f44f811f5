// The console windows against fakehlds over loopback: the commands its
// buttons and its line send change the server's game, its output shows the
// server's text as typed, a kick comes from the details window's player,
// wrong passwords are said and then held back, and the vault offers and
// keeps the console's password. The tests in this file own 127.72.0.0/16.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "../e2e/FakeHlds.h"
#include "FakeSecrets.h"
#include "QuickRconLimits.h"
#include "WindowFixture.h"
#include "WindowTestSupport.h"
#include "app/ConsoleHost.h"
#include "app/Lang.h"
#include "app/PasswordVault.h"
#include "ui/ConsoleWindow.h"
#include "ui/Pls.h"

namespace vistral::app::test {
namespace {

using namespace std::chrono_literals;

constexpr char kHostileName[] = "<img src=\"/dev/zero\">&<b>x";

using vistral::test::QuickRconLimits;

std::string Config(RconProtocol protocol, const std::string& address, const std::string& more) {
    return "server " + address + (protocol == RconProtocol::Source ? " source" : " goldsrc") +
           "\nrcon_password right\n" + more + "\n";
}

GridRow RowOf(RconProtocol protocol, const std::string& address, const std::string& name = "") {
    GridRow row{};
    Cell(row, GridColumn::Address) = address + ":27015";
    Cell(row, GridColumn::Name) = name;
    Cell(row, GridColumn::Engine) = protocol == RconProtocol::GoldSrc ? "1" : "0";
    return row;
}

struct Consoles {
    Consoles() { SetEnglish({}); }
    FakeSecrets secrets;
    PasswordVault vault{&secrets};
    RconFailureLimit failures;
    ConsoleHost host{vault, failures, QuickRconLimits()};
};

// Clicks `button` and waits for the command's end.
void Press(ui::ConsoleWindow& window, QPushButton* button) {
    button->click();
    ASSERT_TRUE(window.Busy());
    WaitUntil([&] { return !window.Busy(); }, 10s);
    ASSERT_FALSE(window.Busy());
}

// The output after the last line that shows `command` sent.
QString AnswerTo(const ui::ConsoleWindow& window, const QString& command) {
    const QString all = window.Output()->toPlainText();
    const qsizetype at = all.lastIndexOf(QStringLiteral("> ") + command + QLatin1Char('\n'));
    return at < 0 ? QString() : all.mid(at + command.size() + 3);
}

class ConsoleWindows : public ::testing::TestWithParam<RconProtocol> {
  protected:
    bool Source() const { return GetParam() == RconProtocol::Source; }
};

TEST_P(ConsoleWindows, ButtonsAndTheLineRunTheServerAndItsTextIsShownAsTyped) {
    const std::string address = Source() ? "127.72.1.1" : "127.72.1.2";
    e2e::FakeHlds fake(Config(GetParam(), address,
                              std::string("name ") + kHostileName +
                                  "\nmap de_dust2\nplayer 3 Alice\nplayer 5 Bob the Builder\n"
                                  "maplist de_dust2 cs_office de_inferno"));
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    Consoles c;
    const GridRow row = RowOf(GetParam(), address, kHostileName);
    ui::ConsoleWindow& window = c.host.Open(row);
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8(kHostileName) + QStringLiteral(" \u2014 ") +
                                        QString::fromStdString(address) + QStringLiteral(":27015"));
    EXPECT_TRUE(window.PasswordField()->text().isEmpty());
    window.PasswordField()->setText(QStringLiteral("right"));

    Press(window, window.StatusButton());
    EXPECT_TRUE(window.StateLabel()->text().isEmpty()) << window.StateLabel()->text().toStdString();
    const QString status = AnswerTo(window, QStringLiteral("status"));
    EXPECT_TRUE(status.startsWith(QStringLiteral("hostname: ") + QString::fromUtf8(kHostileName) +
                                  QLatin1Char('\n')))
        << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("\"Bob the Builder\""))) << status.toStdString();

    // The maps the server lists are asked for once the password is taken.
    WaitUntil([&] { return window.MapChoice()->count() == 3; }, 10s);
    ASSERT_EQ(window.MapChoice()->count(), 3);
    EXPECT_FALSE(window.Output()->toPlainText().contains(QStringLiteral("maps *")));
    window.MapChoice()->setCurrentIndex(1);
    Press(window, window.ChangeMapButton());
    EXPECT_EQ(e2e::MapNow(address), "cs_office");

    // The kick of a player the details window shows: the command waits in the line.
    EXPECT_EQ(&c.host.Kick(row, "Bob the Builder"), &window);
    EXPECT_EQ(window.CommandLine()->text(), QStringLiteral("kick \"Bob the Builder\""));
    Press(window, window.SendButton());
    window.CommandLine()->setText(QStringLiteral("status"));
    Press(window, window.SendButton());
    const QString after = AnswerTo(window, QStringLiteral("status"));
    EXPECT_FALSE(after.contains(QStringLiteral("Bob"))) << after.toStdString();
    EXPECT_TRUE(after.contains(QStringLiteral("\"Alice\""))) << after.toStdString();
    EXPECT_TRUE(after.contains(QStringLiteral("map     : cs_office"))) << after.toStdString();

    // Not ticked: nothing kept. Ticked: kept under the console's key, and
    // offered by the next console of that server.
    EXPECT_TRUE(c.secrets.entries.empty());
    window.findChild<QCheckBox*>(QStringLiteral("Remember"))->setChecked(true);
    Press(window, window.StatusButton());
    const QString key = PasswordKey(PasswordPurpose::Console,
                                    QString::fromStdString(address) + QStringLiteral(":27015"));
    EXPECT_EQ(c.secrets.entries[key], QStringLiteral("right"));
    ConsoleHost later(c.vault, c.failures, QuickRconLimits());
    ui::ConsoleWindow& offered = later.Open(row);
    EXPECT_EQ(offered.PasswordField()->text(), QStringLiteral("right"));
    EXPECT_TRUE(offered.RememberTicked());

    // Another password typed is the one the next command goes with.
    window.PasswordField()->setText(QStringLiteral("wrong"));
    Press(window, window.StatusButton());
    EXPECT_EQ(window.StateLabel()->text(),
              Texts().sConsoleBadPassword.arg(QString::fromStdString(address) +
                                              QStringLiteral(":27015")));
    EXPECT_EQ(c.secrets.entries[key], QStringLiteral("right"));
}

TEST_P(ConsoleWindows, WrongPasswordsAreSaidThenHeldBackWithoutReachingTheServer) {
    const std::string address = Source() ? "127.72.2.1" : "127.72.2.2";
    e2e::FakeHlds fake(Config(GetParam(), address, ""));
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    Consoles c;
    ui::ConsoleWindow& window = c.host.Open(RowOf(GetParam(), address));
    window.PasswordField()->setText(QStringLiteral("wrong"));
    window.findChild<QCheckBox*>(QStringLiteral("Remember"))->setChecked(true);
    const QString shown = QString::fromStdString(address) + QStringLiteral(":27015");
    for (int i = 0; i < RconFailureLimit::kMostFailures; ++i) {
        Press(window, window.StatusButton());
        EXPECT_EQ(window.StateLabel()->text(), Texts().sConsoleBadPassword.arg(shown));
    }
    Press(window, window.StatusButton());
    const QString held = window.StateLabel()->text();
    EXPECT_TRUE(held.startsWith(
        Texts().sConsoleTooManyFailures.arg(shown).section(QStringLiteral("%2"), 0, 0)))
        << held.toStdString();
    EXPECT_TRUE(held.endsWith(QStringLiteral("60 s")) || held.endsWith(QStringLiteral("59 s")))
        << held.toStdString();
    EXPECT_TRUE(c.secrets.entries.empty());

    const std::string stats = fake.WaitForStats(Source() ? 3 : 6);
    EXPECT_EQ(e2e::StatsCount(stats, address + ":27015", Source() ? "rcon_login" : "rcon_command"),
              3u)
        << stats;
}

INSTANTIATE_TEST_SUITE_P(BothProtocols, ConsoleWindows,
                         ::testing::Values(RconProtocol::GoldSrc, RconProtocol::Source),
                         [](const auto& param) {
                             return param.param == RconProtocol::Source ? "source" : "goldsrc";
                         });

// A name with a quote or ';' would make a second command of the kick.
TEST(ConsoleKick, ANameThatCannotBeQuotedIsRefusedAndSaid) {
    Consoles c;
    ui::ConsoleWindow& window = c.host.Kick(RowOf(RconProtocol::Source, "127.72.3.1"), "x\";quit");
    EXPECT_TRUE(window.CommandLine()->text().isEmpty());
    EXPECT_EQ(window.StateLabel()->text(),
              Texts().sConsoleKickRefused.arg(QStringLiteral("x\";quit")));
}

// The details window's players menu: a markup name is an item's text as
// typed (its '&' no key mark), and its kick is refused and said as typed.
TEST(ConsoleKick, ThePlayersMenuShowsAMarkupNameAsTyped) {
    Consoles c;
    const GridRow row = RowOf(RconProtocol::GoldSrc, "127.72.6.1");
    const std::vector<Player> players{{"bob", 5, false}, {kHostileName, 3, false}};
    QMenu menu;
    FillPlayersMenu(menu, c.host, row, players, 1);
    QStringList texts;
    for (const QAction* item : menu.actions()) {
        texts << item->text();
    }
    EXPECT_EQ(texts, (QStringList{"Console…", "Kick <img src=\"/dev/zero\">&&<b>x…"}));
    menu.actions().at(1)->trigger();
    ASSERT_EQ(c.host.Windows().size(), 1u);
    auto* window = static_cast<ui::ConsoleWindow*>(c.host.Windows()[0]);
    EXPECT_TRUE(window->CommandLine()->text().isEmpty());
    EXPECT_EQ(window->StateLabel()->text(),
              Texts().sConsoleKickRefused.arg(QString::fromUtf8(kHostileName)));
    EXPECT_EQ(window->StateLabel()->textFormat(), Qt::PlainText);

    QMenu outside;  // below the players: the console alone
    FillPlayersMenu(outside, c.host, row, players, 2);
    EXPECT_EQ(outside.actions().size(), 1);
}

// Closing a console whose server never answers ends its command at once; the
// next command opens a session again.
TEST(ConsoleClose, ACommandInFlightEndsWithTheWindow) {
    e2e::FakeHlds fake(Config(RconProtocol::Source, "127.72.4.1", "rcon_fault silent"));
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    FakeSecrets secrets;
    PasswordVault vault(&secrets);
    RconFailureLimit failures;
    RconLimits patient = QuickRconLimits();
    patient.auth = 600s;  // only the close can end the wait
    ConsoleHost host(vault, failures, patient);
    ui::ConsoleWindow& window = host.Open(RowOf(RconProtocol::Source, "127.72.4.1"));
    window.PasswordField()->setText(QStringLiteral("right"));
    window.StatusButton()->click();
    ASSERT_TRUE(window.Busy());
    QTest::qWait(300);
    window.close();
    EXPECT_FALSE(window.Busy());
    EXPECT_TRUE(window.StatusButton()->isEnabled());
    EXPECT_FALSE(window.isVisible());
}

// Both grids' menus hold the item; it opens the selected row's console, whose
// captions follow the language switch.
TEST(ConsoleMenu, TheItemIsInBothGridMenusAndOpensTheRowsConsole) {
    WindowFixture f;
    Tmain& window = f.Start();
    window.Items().nglish1->trigger();
    QAction* item = window.Items().Console1;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Console…"));
    const QList<QObject*> menus = item->associatedObjects();
    QStringList names;
    for (QObject* menu : menus) {
        names << menu->objectName();
    }
    EXPECT_TRUE(names.contains(QStringLiteral("PopupMenu1"))) << names.join(',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("PopupMenu2"))) << names.join(',').toStdString();
    // A row's console opens from the item; the language follows it.
    ServerFields fields;
    fields.texts.fill("0");
    fields[Field::Address] = "127.72.5.1:27015";
    fields[Field::Name] = "Arena";
    fields[Field::Engine] = "1";
    ASSERT_TRUE(ShowAndSelect(window, fields));
    item->trigger();
    ASSERT_EQ(window.Consoles().Windows().size(), 1u);
    auto* console = static_cast<ui::ConsoleWindow*>(window.Consoles().Windows()[0]);
    EXPECT_TRUE(console->isVisible());
    EXPECT_EQ(console->windowTitle(), QStringLiteral("Arena \u2014 127.72.5.1:27015"));
    EXPECT_EQ(console->SendButton()->text(), QStringLiteral("Send"));
    window.Items().N5->trigger();
    EXPECT_EQ(console->SendButton()->text(), QStringLiteral("Отправить"));
}

}  // namespace
}  // namespace vistral::app::test
