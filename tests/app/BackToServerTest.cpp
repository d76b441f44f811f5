// Getting back to a server through the real main window: the joins it
// remembers, the "Recent servers" menus, adding a server to the watch list
// from wherever it shows, and the anti-cheat warning that can be silenced.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>

#include "WindowFixture.h"
#include "app/Lang.h"
#include "scan/JoinHistory.h"
#include "scan/WatchListFile.h"

namespace vistral::app {
namespace {

using test::RecordingProcesses;
using test::ShowAndSelect;
using test::WaitUntil;
using test::WindowFixture;

// A GoldSrc server that answers, with a name that is markup and has an '&'.
ServerFields Server(const std::string& address, const std::string& name) {
    ServerFields fields;
    fields.texts.fill("0");
    fields[Field::Address] = address;
    fields[Field::Name] = name;
    fields[Field::Game] = "Counter-Strike";
    fields[Field::Map] = "de_dust2";
    fields[Field::Folder] = "cstrike";
    fields[Field::Players] = "3";
    fields[Field::Max] = "16";
    fields[Field::Engine] = "1";
    return fields;
}

// The texts of a menu's items, as it shows them when opened.
QStringList Entries(QMenu& menu) {
    emit menu.aboutToShow();
    QStringList texts;
    for (const QAction* item : menu.actions()) {
        if (!item->isSeparator()) {
            texts << item->text();
        }
    }
    return texts;
}

struct JoinFixture : WindowFixture {
    RecordingProcesses processes;
    Tmain* w = nullptr;

    JoinFixture()
        : WindowFixture(
              {{"conf", "0"}, {"CDRun", "0"}, {"Path", "/games/hl_linux"}, {"Rus", "0"}}) {
        w = &Start();
        w->SetLaunchProcesses(processes);
    }
    ~JoinFixture() { window.reset(); }

    // Joins the server as a double click on its row does; the game started.
    void Join(const ServerFields& server) {
        ASSERT_TRUE(ShowAndSelect(*w, server));
        const std::size_t before = processes.started.size();
        w->SGDblClick();
        WaitUntil([&] { return processes.started.size() > before; });
        ASSERT_EQ(processes.started.size(), before + 1);
        Back();
    }
    // The window back from where the launch put it, its grid's servers gone.
    void Back() {
        w->showNormal();
        WaitUntil([&] { return !w->InTray(); });
        w->Lists().found.Assign({});
    }
};

TEST(JoinHistoryWindow, JoinsAreRememberedNewestFirstOncePerServerAndKeptInTheirFile) {
    JoinFixture f;
    QMenu& recent = *f.w->RecentServers(1);
    EXPECT_FALSE(recent.menuAction()->isVisible()) << "a fresh start shows no history";

    f.Join(Server("127.0.0.2:27015", "<b>Arena</b> & Co"));
    f.Join(Server("127.0.0.3:27015", "Quiet"));
    f.Join(Server("127.0.0.2:27015", "<b>Arena</b> & Co"));
    EXPECT_TRUE(recent.menuAction()->isVisible());
    // The host's texts shown as text: the markup as typed, the '&' no key's mark.
    EXPECT_EQ(Entries(recent),
              (QStringList{"<b>Arena</b> && Co — 127.0.0.2:27015", "Quiet — 127.0.0.3:27015",
                           "Add to watch list", "Clear history"}));

    const JoinHistoryRead read = ReadJoinHistory(f.temp.Path("history.txt").toStdString());
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.history.size(), 2u);
    EXPECT_EQ(read.history[0].address, "127.0.0.2:27015");
    EXPECT_EQ(read.history[0].name, "<b>Arena</b> & Co");
    EXPECT_EQ(read.history[0].game, "Counter-Strike");
    EXPECT_EQ(read.history[0].map, "de_dust2");
    EXPECT_EQ(read.history[1].address, "127.0.0.3:27015");

    // A new start reads it back; "Clear history" empties it and hides the menu.
    Tmain& again = f.Start();
    QMenu& reread = *again.RecentServers(1);
    EXPECT_TRUE(reread.menuAction()->isVisible());
    emit reread.aboutToShow();
    reread.findChild<QAction*>(QStringLiteral("ClearHistory"))->trigger();
    EXPECT_FALSE(reread.menuAction()->isVisible());
    EXPECT_TRUE(ReadJoinHistory(f.temp.Path("history.txt").toStdString()).history.empty());
}

TEST(JoinHistoryWindow, ABrokenOrUnreadableFileIsReportedAndKept) {
    for (const bool unreadable : {false, true}) {
        SCOPED_TRACE(unreadable ? "unreadable" : "broken");
        WindowFixture f({{"conf", "0"}, {"CDRun", "0"}, {"Path", "/games/hl_linux"}});
        const QString path = f.temp.Path("history.txt");
        const QByteArray broken = "7\t127.0.0.2:27015\tonly four fields\n";
        if (unreadable) {
            ASSERT_TRUE(QDir(f.temp.Path("")).mkdir("history.txt"));
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(broken);
        }
        Tmain& w = f.Start();
        ASSERT_EQ(f.prompts.shown.size(), 1);
        EXPECT_TRUE(f.prompts.shown[0].contains(path)) << f.prompts.shown[0].toStdString();
        RecordingProcesses processes;
        w.SetLaunchProcesses(processes);
        ASSERT_TRUE(ShowAndSelect(w, Server("127.0.0.2:27015", "Arena")));
        w.SGDblClick();
        WaitUntil([&] { return !processes.started.empty(); });
        // Remembered for the run, the file as it was.
        EXPECT_TRUE(w.RecentServers(1)->menuAction()->isVisible());
        if (!unreadable) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), broken);
        } else {
            EXPECT_TRUE(QFileInfo(path).isDir());
        }
        f.window.reset();
    }
}

TEST(JoinHistoryWindow, AnEntryJoinsItsServerAskedAfreshOrSaysItDidNotAnswer) {
    JoinFixture f;
    f.Join(Server("127.0.0.2:27015", "Arena"));
    f.processes.started.clear();
    // Shown in a grid: joined through its row.
    ASSERT_TRUE(ShowAndSelect(*f.w, Server("127.0.0.2:27015", "Arena")));
    f.w->JoinAddress("127.0.0.2:27015");
    WaitUntil([&] { return !f.processes.started.empty(); });
    ASSERT_EQ(f.processes.started.size(), 1u);
    EXPECT_EQ(f.processes.started[0].back(), "127.0.0.2:27015");
    f.Back();

    // Not shown, and nothing answers there: the status bar says so, nothing starts.
    f.Join(Server("127.66.0.1:27015", "Gone"));
    f.processes.started.clear();
    f.w->Lists().found.Assign({});
    f.w->Timer1Timer();
    WaitUntil([&] { return !f.w->ShownRows().empty() && f.w->ShownRows()[0][0].empty(); });
    f.w->JoinAddress("127.66.0.1:27015");
    const QString said = Texts().sNoAnswerFrom.arg("127.66.0.1:27015");
    WaitUntil([&] { return f.w->statusBar()->currentMessage() == said; }, std::chrono::seconds(5));
    EXPECT_EQ(f.w->statusBar()->currentMessage(), said);
    EXPECT_TRUE(f.processes.started.empty());
}

TEST(AddToWatchListWindow, TheScannerRowAndAHistoryEntryGoToTheWatchListOnce) {
    JoinFixture f;
    const std::string list = f.temp.Path("servers.scn").toStdString();
    const std::vector<std::string> before = *LoadWatchList(list);

    ASSERT_TRUE(ShowAndSelect(*f.w, Server("127.0.0.7:27015", "Arena")));
    f.w->Items().AddWatch1->trigger();
    EXPECT_EQ(f.w->statusBar()->currentMessage(), Texts().sAddedToWatchList.arg("127.0.0.7:27015"));
    std::vector<std::string> expected = before;
    expected.push_back("127.0.0.7:27015");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(*LoadWatchList(list), expected);

    // Again: refused as the watch list's Add refuses a duplicate.
    f.w->Items().AddWatch1->trigger();
    EXPECT_EQ(f.w->statusBar()->currentMessage(),
              Texts().sAlreadyInWatchList.arg("127.0.0.7:27015"));
    EXPECT_EQ(*LoadWatchList(list), expected);

    // From the history's submenu.
    f.Join(Server("127.0.0.8:27016", "Other"));
    QMenu& recent = *f.w->RecentServers(1);
    emit recent.aboutToShow();
    auto* watch = recent.findChild<QMenu*>(QStringLiteral("RecentWatch"));
    ASSERT_NE(watch, nullptr);
    ASSERT_EQ(watch->actions().size(), 1);  // the one server joined
    watch->actions()[0]->trigger();
    expected.push_back("127.0.0.8:27016");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(*LoadWatchList(list), expected);
}

// Ticked, the first anti-cheat warning turns the anti-cheat off for good, as
// its menu item would; it can be turned on there again.
TEST(AnticheatWarningWindow, DontWarnMeAgainTurnsTheAntiCheatOff) {
    struct TickingPrompts : test::RecordingPrompts {
        bool WarningWithTick(const QString& text, const QString& tick) override {
            shown << text + "|" + tick;
            return true;
        }
    };
    for (const bool tick : {false, true}) {
        SCOPED_TRACE(tick ? "ticked" : "not ticked");
        WindowFixture f({{"conf", "0"},
                         {"CDRun", "1"},
                         {"cdp", "/no/such/cdeath.exe"},
                         {"Path", "/games/hl_linux"}});
        TickingPrompts ticking;
        MainEnvironment env = f.Environment();
        if (tick) {
            env.prompts = &ticking;
        }
        Tmain& w = f.Open(env);
        w.ApplyLanguage();
        RecordingProcesses processes;
        processes.running = false;
        w.SetLaunchProcesses(processes);
        ASSERT_TRUE(ShowAndSelect(w, Server("127.0.0.2:27015", "Arena")));
        w.SGDblClick();
        WaitUntil([&] { return processes.started.size() >= 2; });
        EXPECT_EQ(w.Items().N18->isChecked(), !tick);
        EXPECT_EQ(w.CurrentSettings().CDRun, !tick);
        EXPECT_EQ(SettingsStore(f.temp.Path("settings.conf")).ReadBool("CDRun", true), !tick);
        // The anti-cheat did not come up: its one warning, with the tick.
        const QStringList& shown = tick ? ticking.shown : f.prompts.shown;
        ASSERT_EQ(shown.size(), 1) << shown.join("|").toStdString();
        EXPECT_TRUE(shown[0].startsWith(Texts().sAnticheatNotRunning)) << shown[0].toStdString();
        f.window.reset();
    }
}

}  // namespace
}  // namespace vistral::app
