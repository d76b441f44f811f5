#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "../launch/FakeWine.h"
#include "TempDir.h"
#include "WindowFixture.h"
#include "WindowTestSupport.h"
#include "app/GridKeys.h"
#include "app/Lang.h"
#include "app/LineBreaks.h"
#include "app/MainF.h"
#include "app/SlotAlerts.h"
#include "launch/GameLaunch.h"
#include "query/Interfaces.h"
#include "scan/WatchListFile.h"
#include "ui/GridDrawing.h"
#include "ui/GridGeometry.h"
#include "ui/Pls.h"
#include "ui/ScreenFit.h"
#include "ui/ServerChart.h"
#include "ui/ServerGridModel.h"
#include "ui/SettHL.h"
#include "ui/setthl2.h"

namespace vistral::app {
namespace {

using test::RecordingProcesses;
using test::RecordingPrompts;
using test::ShowAndSelect;
using test::TempDir;
using test::WaitUntil;
using test::WindowFixture;

// Runs the window thread's events until the recording wine has logged `count`
// starts, for at most ten seconds: the launch waits a second for the clients.
std::vector<launch::testing::Args> WaitForWineStarts(const std::string& log, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<launch::testing::Args> starts = launch::testing::ReadStarts(log);
    while (starts.size() < count && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        starts = launch::testing::ReadStarts(log);
    }
    return starts;
}

TEST(Tmain, FirstStartWritesTheDefaultWatchListAndCloseRewritesIt) {
    WindowFixture f;
    Tmain& w = f.Start();
    EXPECT_EQ(w.Lists().monitor.Snapshot(), DefaultWatchList());
    EXPECT_EQ(LoadWatchList(f.temp.Path("servers.scn").toStdString()), DefaultWatchList());
    w.Lists().monitor.Add("127.0.0.9:27015");
    w.close();
    QFile file(f.temp.Path("servers.scn"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.endsWith("127.0.0.9:27015\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), 5);
}

// A watch list that cannot be written is not lost in silence: the user is told
// which file and why, at close as at an edit.
TEST(Tmain, AWatchListThatCannotBeWrittenIsReported) {
    WindowFixture f;
    const QString path = f.temp.Path("no such folder/servers.scn");
    MainEnvironment env;
    env.store = f.store.get();
    env.prompts = &f.prompts;
    env.watchListPath = path;
    env.echo = QueryEngine::Echo::Never;
    // The first start's default list cannot be made either: start-up shows no
    // box for it, but leaves a line naming the file.
    ::testing::internal::CaptureStderr();
    f.Open(env);
    const std::string startErr = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(startErr.find("vistral: the default server list could not be written to " +
                            path.toStdString() + ": "),
              std::string::npos)
        << startErr;
    EXPECT_TRUE(f.prompts.shown.isEmpty());
    f.window->ApplyLanguage();
    f.prompts.shown.clear();
    f.window->close();
    ASSERT_EQ(f.prompts.shown.size(), 1);
    EXPECT_TRUE(f.prompts.shown[0].contains(path)) << f.prompts.shown[0].toStdString();
    EXPECT_TRUE(f.prompts.shown[0].startsWith(Texts().sWatchListNotSaved.section('%', 0, 0)))
        << f.prompts.shown[0].toStdString();
}

// A watch list that is there but cannot be read, even by root, and a way to
// tell afterwards that it is still exactly what it was.
struct UnreadableWatchList {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    std::string says;  // the reason the user is shown
    std::function<std::string(const std::filesystem::path&)> state;
};

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::vector<UnreadableWatchList>& UnreadableWatchLists() {
    namespace fs = std::filesystem;
    static const std::vector<UnreadableWatchList> cases{
        {"a folder of that name",
         [](const fs::path& p) {
             fs::create_directory(p);
             std::ofstream(p / "inside", std::ios::binary) << "127.0.1.1:27015\r\n";
         },
         std::strerror(EISDIR),
         [](const fs::path& p) {
             return std::string(fs::is_directory(p) ? "folder:" : "not a folder:") +
                    FileBytes(p / "inside");
         }},
        {"a FIFO, which must not block the start",
         [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "not a regular file",
         [](const fs::path& p) { return std::string(fs::is_fifo(p) ? "fifo" : "not a fifo"); }},
        {"a link to itself", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
         std::strerror(ELOOP),
         [](const fs::path& p) {
             return fs::is_symlink(p) ? fs::read_symlink(p).string() : "not a link";
         }},
        {"a file whose read fails",
         [](const fs::path& p) { fs::create_symlink("/proc/self/mem", p); }, std::strerror(EIO),
         [](const fs::path& p) {
             return fs::is_symlink(p) ? fs::read_symlink(p).string() : "not a link";
         }},
    };
    return cases;
}

// Such a list is neither replaced by the defaults nor written back at close:
// the run starts empty, and the user is told which file and why.
TEST(Tmain, AnUnreadableWatchListIsReportedAndKept) {
    for (const UnreadableWatchList& c : UnreadableWatchLists()) {
        for (const bool russian : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (russian ? ", Russian" : ", English"));
            WindowFixture f(std::map<QString, QString>{{"Rus", russian ? "1" : "0"}});
            const std::filesystem::path path = f.temp.Path("servers.scn").toStdString();
            c.make(path);
            const std::string before = c.state(path);
            Tmain& w = f.Start();
            ASSERT_EQ(f.prompts.shown.size(), 1);
            const QString& shown = f.prompts.shown[0];
            const InterfaceTexts& texts = TextsOf(russian ? Language::Russian : Language::English);
            EXPECT_TRUE(shown.startsWith(texts.sWatchListNotRead.section('%', 0, 0)))
                << shown.toStdString();
            EXPECT_TRUE(shown.contains(f.temp.Path("servers.scn"))) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QString::fromStdString(c.says))) << shown.toStdString();
            EXPECT_TRUE(w.Lists().monitor.Snapshot().empty());
            w.PC()->setCurrentIndex(1);
            for (int cycle = 0; cycle < 3; ++cycle) {
                w.Timer1Timer();
                WaitUntil([&] { return w.Cycle().State().passStatus == kIdleStatus; });
            }
            EXPECT_EQ(c.state(path), before);
            w.close();
            EXPECT_EQ(c.state(path), before);
            EXPECT_EQ(f.prompts.shown.size(), 1);
        }
    }
}

// Answers every input box with one text.
struct AnsweringPrompts : RecordingPrompts {
    QString answer;
    std::optional<QString> Input(const QString&, const QString&, const QString&) override {
        return answer;
    }
};

// Once the user changes the list, the change is what is kept: it is written
// as soon as it can be, over the file that could not be read.
TEST(Tmain, AnEditAfterAnUnreadableWatchListIsSaved) {
    WindowFixture f;
    const std::filesystem::path path = f.temp.Path("servers.scn").toStdString();
    std::filesystem::create_symlink(path.filename(), path);
    AnsweringPrompts prompts;
    prompts.answer = QStringLiteral("127.0.0.9:27015");
    MainEnvironment env;
    env.store = f.store.get();
    env.prompts = &prompts;
    env.watchListPath = f.temp.Path("servers.scn");
    env.echo = QueryEngine::Echo::Never;
    f.Open(env);
    f.window->ApplyLanguage();
    ASSERT_EQ(prompts.shown.size(), 1);
    f.window->Addserver1Click();
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(FileBytes(path), "127.0.0.9:27015\r\n");
    f.window->Lists().monitor.Add("127.0.0.8:27015");
    f.window->close();
    EXPECT_EQ(FileBytes(path), "127.0.0.9:27015\r\n127.0.0.8:27015\r\n");
    EXPECT_EQ(prompts.shown.size(), 1);
}

TEST(Tmain, LoadAppliesTicksGeometryAndTheWidthRule) {
    WindowFixture f({{"AutoS", "1"},
                     {"CDRun", "0"},
                     {"Per", "0"},
                     {"Brc", "0"},
                     {"0", "164"},
                     {"Height", "300"},
                     {"Rus", "0"}});
    Tmain& w = f.Start();
    EXPECT_TRUE(w.Items().N20->isChecked());
    EXPECT_FALSE(w.Items().N19->isVisible());
    EXPECT_FALSE(w.Items().N18->isChecked());
    EXPECT_FALSE(w.Items().CD1->isEnabled());
    EXPECT_FALSE(w.Items().CDeath1->isEnabled());
    EXPECT_FALSE(w.Items().per->isChecked());
    EXPECT_FALSE(w.Items().Brc->isChecked());
    EXPECT_FALSE(w.Items().Server1->isEnabled());
    EXPECT_EQ(w.ColumnWidth(0), 164);
    EXPECT_EQ(w.sg2()->columnWidth(0), w.SG()->columnWidth(0));
    EXPECT_EQ(w.width(), 680);
    EXPECT_EQ(w.minimumWidth(), 680);
    EXPECT_EQ(w.maximumWidth(), 680);
    EXPECT_EQ(w.height(), 300);
    EXPECT_TRUE(w.Items().nglish1->isChecked());
    EXPECT_EQ(w.StatusPanel(1)->text(), " Automatic scaning every 5 sec...");
}

// Geometry stored on another screen, or damaged: the main window and the
// details window end inside the screen's free area, at sizes the design allows,
// and that is what is saved back. A window that fits stays as it was stored.
TEST(Tmain, StoredGeometryIsHeldToTheScreen) {
    const auto every = [](const QString& value) {
        std::map<QString, QString> stored;
        for (const char* name : {"Left", "Top", "Height", "PHeight", "0", "1", "2", "3", "4", "5",
                                 "6", "7", "8", "9"}) {
            stored[name] = value;
        }
        return stored;
    };
    struct Case {
        const char* what;
        std::map<QString, QString> stored;
        std::optional<QRect> exactly;    // the main window, where it fits as stored
        std::vector<int> keptColumns{};  // columns that keep their design widths
    };
    const std::vector<Case> cases{
        {"a window that fits",
         {{"Left", "20"}, {"Top", "100"}, {"Height", "300"}, {"0", "164"}, {"PHeight", "400"}},
         QRect(20, 100, 680, 300)},
        {"every value huge", every("100000"), {}},
        {"every value negative", every("-100000"), {}},
        {"every value zero", every("0"), {}},
        {"beyond the largest integer", every("2147483647"), {}},
        {"off every screen", {{"Left", "5000"}, {"Top", "5000"}}, {}, {0, 1, 2, 3, 4, 5}},
        {"only a corner on the screen",
         {{"Left", "-600"}, {"Top", "-250"}},
         {},
         {0, 1, 2, 3, 4, 5}},
        {"one column wider than the screen", {{"2", "100000"}}, {}, {0, 1, 3, 4, 5}},
    };
    const QMargins frame = ui::kFrameAllowance;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowFixture f(c.stored);
        Tmain& w = f.Start();
        ui::Tplrs& details = *w.Windows().details;
        w.show();
        details.show();
        WaitUntil([&] { return w.isVisible() && details.isVisible(); });
        const QRect area = w.screen()->availableGeometry();
        // `Height` is the outer height; the width is the inside's.
        const int outerHeight = w.frameGeometry().height();
        const QRect main(w.x(), w.y(), w.width() + frame.left() + frame.right(), outerHeight);
        EXPECT_TRUE(area.contains(main))
            << main.x() << "," << main.y() << " " << main.width() << "x" << main.height();
        if (c.exactly) {
            EXPECT_EQ(QRect(w.x(), w.y(), w.width(), outerHeight), *c.exactly);
        }
        EXPECT_GE(w.height(), w.minimumSizeHint().height());
        std::array<int, 6> columns{};
        const int least = w.SG()->horizontalHeader()->minimumSectionSize() - ui::kGridLine;
        for (int i = 0; i < 6; ++i) {
            columns[static_cast<std::size_t>(i)] = w.ColumnWidth(i);
            EXPECT_GE(w.ColumnWidth(i), least) << i;
            EXPECT_EQ(w.sg2()->columnWidth(i), w.SG()->columnWidth(i)) << i;
        }
        for (const int i : c.keptColumns) {
            EXPECT_EQ(w.ColumnWidth(i), ui::kGridDesignWidths[static_cast<std::size_t>(i)]) << i;
        }
        // The width rule holds within the screen.
        EXPECT_EQ(w.width(), ui::MainWindowWidth(columns));
        EXPECT_EQ(w.minimumWidth(), w.width());
        EXPECT_EQ(w.maximumWidth(), w.width());

        EXPECT_LE(details.width() + frame.left() + frame.right(), area.width());
        EXPECT_LE(details.frameGeometry().height(), area.height());
        EXPECT_GE(details.height(), details.minimumHeight());
        for (const int width : details.ColumnWidths()) {
            EXPECT_GE(width, details.PSG()->horizontalHeader()->minimumSectionSize());
        }
        EXPECT_EQ(details.width(), ui::DetailsWindowWidth(details.ColumnWidths()));

        const QRect shown(w.x(), w.y(), w.width(), outerHeight);
        const int detailsHeight = details.frameGeometry().height();
        const std::array<int, 4> detailsColumns = details.ColumnWidths();
        details.close();
        w.close();
        SettingsStore saved(f.temp.Path("settings.conf"));
        EXPECT_EQ(QRect(*saved.ReadInteger("Left", 0), *saved.ReadInteger("Top", 0), w.width(),
                        *saved.ReadInteger("Height", 0)),
                  shown);
        EXPECT_EQ(saved.ReadInteger("PHeight", 0), detailsHeight);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(saved.ReadInteger(QString::number(i), 0),
                      columns[static_cast<std::size_t>(i)]);
        }
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(saved.ReadInteger(QString::number(6 + i), 0),
                      detailsColumns[static_cast<std::size_t>(i)]);
        }
    }
}

// `Height` is the window's outer height, frame included: the first start's
// window is 230 high from the top of its title bar, and a stored height comes
// back as it was, shown or hidden in the tray, so it never grows by the frame.
TEST(Tmain, HeightIsTheOuterHeightAndComesBackAsStored) {
    for (const auto& [stored, outer] :
         std::vector<std::pair<const char*, int>>{{nullptr, 230}, {"300", 300}, {"231", 231}}) {
        SCOPED_TRACE(stored ? stored : "nothing stored");
        WindowFixture f(stored ? std::map<QString, QString>{{"Height", stored}}
                               : std::map<QString, QString>{});
        Tmain& w = f.Start();
        w.show();
        WaitUntil([&] { return w.isVisible() && w.frameGeometry().height() > w.height(); });
        EXPECT_EQ(w.frameGeometry().height(), outer);
        EXPECT_EQ(w.CurrentSettings().Height, outer);
        w.hide();
        EXPECT_EQ(w.CurrentSettings().Height, outer);
        w.close();
        EXPECT_EQ(SettingsStore(f.temp.Path("settings.conf")).ReadInteger("Height", 0), outer);
    }
}

TEST(Tmain, LanguageSwitchSetsEveryCaptionAndTheTicks) {
    WindowFixture f;
    Tmain& w = f.Start();
    for (const auto language : {Language::English, Language::Russian, Language::English}) {
        language == Language::Russian ? w.N5Click() : w.nglish1Click();
        const bool russian = language == Language::Russian;
        EXPECT_EQ(w.Items().N5->isChecked(), russian);
        EXPECT_EQ(w.Items().nglish1->isChecked(), !russian);
        for (const Caption& caption : Captions()) {
            if (qstrcmp(caption.window, "main") != 0) {
                continue;
            }
            QObject* component = FindComponent(&w, caption.component);
            ASSERT_NE(component, nullptr) << caption.component;
            const QString expected = russian ? caption.russian : caption.english;
            QString shown;
            if (auto* action = qobject_cast<QAction*>(component)) {
                shown = action->text();
            } else if (auto* menu = qobject_cast<QMenu*>(component)) {
                shown = menu->title();
            } else if (auto* widget = qobject_cast<QWidget*>(component);
                       w.PC()->indexOf(widget) >= 0) {
                shown = w.PC()->tabText(w.PC()->indexOf(widget));
            } else {
                // A grid or a field: the caption is its name for a screen reader.
                shown = widget->accessibleName();
            }
            EXPECT_EQ(shown, expected) << caption.component;
        }
        EXPECT_EQ(w.StatusPanel(1)->text(), TextsOf(language).sManualScanStatus);
        EXPECT_EQ(Texts().sColPing, TextsOf(language).sColPing);
    }
    EXPECT_EQ(w.Items().Help1->text(), "About...");
    EXPECT_EQ(w.Items().N5->text(), "Русский");  // the language items keep their captions

    // Every menu and menu item has its caption in both languages: a new item
    // without a row would keep its design caption (or none) in one of them.
    QSet<QString> captioned;
    for (const Caption& caption : Captions()) {
        if (qstrcmp(caption.window, "main") == 0) {
            captioned.insert(QLatin1String(caption.component));
        }
    }
    // The language items name themselves, "?" is the same in both, and the
    // popup menus have no title.
    const QSet<QString> ownNames{QStringLiteral("N5"), QStringLiteral("nglish1"),
                                 QStringLiteral("n8"), QStringLiteral("PopupMenu1"),
                                 QStringLiteral("PopupMenu2")};
    QStringList missing;
    for (const QAction* item : w.findChildren<QAction*>()) {
        // Qt's own actions (a line edit's clear button) start with "_q_".
        if (!item->objectName().isEmpty() &&
            !item->objectName().startsWith(QStringLiteral("_q_")) && !item->isSeparator() &&
            !captioned.contains(item->objectName()) && !ownNames.contains(item->objectName())) {
            missing << item->objectName();
        }
    }
    for (const QMenu* menu : w.findChildren<QMenu*>()) {
        if (!menu->objectName().isEmpty() && !captioned.contains(menu->objectName()) &&
            !ownNames.contains(menu->objectName())) {
            missing << menu->objectName();
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(w.windowTitle(), "Vistral v4.0");
}

// The ticks write the settings; the cycle and every item that follows a
// setting are shown from them, the two exclusive pairs one of each at a time.
TEST(Tmain, TheTicksWriteTheSettingsAndTheRestFollowsThem) {
    WindowFixture f;
    Tmain& w = f.Start();
    const MenuItems& m = w.Items();
    for (const bool broadcast : {true, false, true}) {
        SCOPED_TRACE(broadcast);
        (broadcast ? m.Brc : m.per)->trigger();
        EXPECT_EQ(w.CurrentSettings().Brc, broadcast);
        EXPECT_EQ(w.CurrentSettings().Per, !broadcast);
        EXPECT_EQ(m.per->isChecked(), !broadcast);
        EXPECT_EQ(w.Cycle().State().sweepMode, !broadcast);
        EXPECT_EQ(m.Server1->isEnabled(), !broadcast);
    }
    for (const bool on : {true, false}) {
        m.N20->trigger();
        EXPECT_EQ(w.CurrentSettings().AutoS, on);
        EXPECT_EQ(w.Cycle().State().autoScan, on);
        EXPECT_EQ(m.N19->isVisible(), !on);
    }
    for (const bool run : {false, true, false}) {
        m.N18->trigger();
        EXPECT_EQ(w.CurrentSettings().CDRun, run);
        EXPECT_EQ(m.CD1->isEnabled(), run);
        EXPECT_EQ(m.CDeath1->isEnabled(), run);
    }
    m.nglish1->trigger();
    EXPECT_FALSE(w.CurrentSettings().Rus);
    EXPECT_FALSE(m.N5->isChecked());
    m.N5->trigger();
    EXPECT_TRUE(w.CurrentSettings().Rus);
    EXPECT_FALSE(m.nglish1->isChecked());
}

// A file with both scan types ticked scans by sweep, and shows only that tick.
TEST(Tmain, AFileWithBothScanTypesTickedSweeps) {
    WindowFixture f({{"Per", "1"}, {"Brc", "1"}});
    Tmain& w = f.Start();
    EXPECT_TRUE(w.Items().per->isChecked());
    EXPECT_FALSE(w.Items().Brc->isChecked());
    EXPECT_TRUE(w.Cycle().State().sweepMode);
}

TEST(Tmain, TogglesAndExitWriteTheSettings) {
    WindowFixture f;
    Tmain& w = f.Start();
    w.Items().N18->trigger();
    EXPECT_FALSE(w.Items().N18->isChecked());
    EXPECT_FALSE(w.Items().CD1->isEnabled());
    EXPECT_FALSE(w.Items().CDeath1->isEnabled());
    w.Items().N2->trigger();
    w.Items().N16->trigger();
    w.Items().N7->trigger();
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    // Nothing is stored until a write.
    EXPECT_EQ(f.store->ReadBool("conf", true), true);
    w.Exit1Click();
    SettingsStore reread(f.temp.Path("settings.conf"));
    EXPECT_EQ(reread.ReadBool("CDRun", true), false);
    EXPECT_EQ(reread.ReadBool("conf", true), false);
    EXPECT_EQ(reread.ReadBool("Eoc", false), true);
    EXPECT_EQ(reread.ReadBool("Sot", false), true);
    EXPECT_EQ(reread.ReadText("ip1", ""), QString("127"));
}

// Each tick is saved under its own name, and only its own value changes.
TEST(Tmain, EachTickIsSavedUnderItsOwnName) {
    const std::map<QString, bool> designTicks{{"CDRun", true}, {"AutoS", false}, {"conf", true},
                                              {"Rus", true},   {"Eoc", false},   {"Sot", false},
                                              {"Per", true},   {"Brc", false},   {"CD", true}};
    const std::vector<std::pair<QAction * MenuItems::*, QString>> cases{
        {&MenuItems::N16, "Eoc"}, {&MenuItems::N7, "Sot"},    {&MenuItems::N2, "conf"},
        {&MenuItems::CD1, "CD"},  {&MenuItems::N18, "CDRun"}, {&MenuItems::N20, "AutoS"},
    };
    for (const auto& [item, name] : cases) {
        SCOPED_TRACE(name.toStdString());
        WindowFixture f;
        Tmain& w = f.Start();
        (w.Items().*item)->trigger();
        w.Exit1Click();
        SettingsStore reread(f.temp.Path("settings.conf"));
        for (const auto& [flag, design] : designTicks) {
            EXPECT_EQ(reread.ReadText(flag, ""), (design != (flag == name)) ? "1" : "0")
                << flag.toStdString();
        }
    }
}

// The sweep chosen unticks the broadcast, in the menu and in what is saved.
TEST(Tmain, ChoosingTheSweepUnticksTheBroadcast) {
    for (const char* broadcast : {"1", "0"}) {
        SCOPED_TRACE(broadcast);
        WindowFixture f({{"Per", "0"}, {"Brc", broadcast}});
        Tmain& w = f.Start();
        ASSERT_EQ(w.Items().Brc->isChecked(), QString(broadcast) == "1");
        w.Items().per->trigger();
        EXPECT_TRUE(w.Items().per->isChecked());
        EXPECT_FALSE(w.Items().Brc->isChecked());
        EXPECT_TRUE(w.CurrentSettings().Per);
        EXPECT_FALSE(w.CurrentSettings().Brc);
        w.Exit1Click();
        SettingsStore reread(f.temp.Path("settings.conf"));
        EXPECT_EQ(reread.ReadText("Per", ""), QString("1"));
        EXPECT_EQ(reread.ReadText("Brc", ""), QString("0"));
    }
}

// With nothing stored the details window the main window makes is 420 high,
// and that is saved.
TEST(Tmain, TheDetailsWindowIs420HighWhenNothingIsStored) {
    WindowFixture f;
    Tmain& w = f.Start();
    ui::Tplrs& details = *w.Windows().details;
    EXPECT_EQ(details.height(), 420);
    w.Exit1Click();
    SettingsStore reread(f.temp.Path("settings.conf"));
    EXPECT_EQ(reread.ReadText("PHeight", ""), QString("420"));
}

// A details request from the main window's menu titles the details window in
// the language in force: the stored one, or the one chosen since.
TEST(Tmain, TheDetailsCaptionFollowsTheLanguageChosen) {
    struct Case {
        const char* stored;
        std::optional<Language> chosen;
        QString caption;
    };
    const std::vector<Case> cases{
        {"1", std::nullopt, QStringLiteral("Сервер инфо: Arena")},
        {"0", std::nullopt, QStringLiteral("Server info: Arena")},
        {"1", Language::English, QStringLiteral("Server info: Arena")},
        {"0", Language::Russian, QStringLiteral("Сервер инфо: Arena")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        WindowFixture f(std::map<QString, QString>{{"Rus", c.stored}});
        Tmain& w = f.Start();
        ui::Tplrs& details = *w.Windows().details;
        if (c.chosen) {
            *c.chosen == Language::Russian ? w.Items().N5->trigger() : w.Items().nglish1->trigger();
        }
        ServerFields fields;
        fields.texts.fill("x");
        fields[Field::Address] = "127.0.0.2:27015";
        fields[Field::Name] = "Arena";
        ASSERT_TRUE(ShowAndSelect(w, fields));
        w.Items().Serverinfo1->trigger();
        WaitUntil([&] { return details.windowTitle().endsWith("Arena"); });
        EXPECT_EQ(details.windowTitle(), c.caption);
        details.close();
    }
}

TEST(Tmain, TheCycleFillsTheScannerGridFromTheSnapshot) {
    WindowFixture f;
    Tmain& w = f.Start();
    ServerFields fields;
    fields.texts.fill("x");
    fields[Field::Address] = "127.0.0.2:27015";
    fields[Field::Name] = "Arena";
    StoreServerRow(w.Lists().found, JoinServerRow(fields));
    w.Timer1Timer();
    ui::ServerGridModel* model = w.GridModel(0);
    WaitUntil([&] { return model->rowCount() == 1 && !model->RowAt(0)[0].empty(); });
    EXPECT_EQ(model->data(model->index(0, 0), Qt::DisplayRole).toString(), "127.0.0.2:27015");
    EXPECT_EQ(model->data(model->index(0, 2), Qt::DisplayRole).toString(), "Arena");
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              Texts().sColAddress);
    EXPECT_EQ(w.Cycle().State().intervalMs, 2000);
}

// The grids of the real window, both tabs, as the user sees them: the paper is
// the grid background everywhere the rows leave free, not the style's white.
TEST(Tmain, BothGridsOfTheRealWindowDrawOnTheGridBackground) {
    WindowFixture f;
    Tmain& w = f.Start();
    w.show();
    for (const int page : {0, 1}) {
        SCOPED_TRACE(page);
        w.PC()->setCurrentIndex(page);
        QTableView* grid = page == 0 ? w.SG() : w.sg2();
        WaitUntil([&] { return grid->isVisible(); });
        QCoreApplication::processEvents();
        const QImage shot = grid->grab().toImage();
        const QRect below(5, shot.height() - 20, 200, 10);  // under the last row
        const QColor background = ui::GridBackground();
        for (const QPoint at : {below.topLeft(), below.center(), below.bottomRight()}) {
            EXPECT_EQ(QColor(shot.pixel(at)).name(), background.name()) << at.x() << "," << at.y();
        }
        EXPECT_EQ(grid->palette().color(QPalette::Base).name(), background.name());
    }
}

// The tray's tip names a watched server whose name is markup as text, under
// the hint, whichever text comes first.
TEST(Tmain, TheTraysTipNamesAWatchedServerAsText) {
    WindowFixture f;
    Tmain& w = f.Start();
    const std::string name = "<img src=\"/dev/zero\">&<b>x";
    GridRow row;
    Cell(row, GridColumn::Address) = "127.0.0.2:27015";
    Cell(row, GridColumn::Name) = name;
    Cell(row, GridColumn::Players) = "4 / 4";
    w.Alerts().WatchClicked(row);
    QTextDocument tip;
    tip.setHtml(w.TrayIcon1()->toolTip());
    const QString watching = Texts().sWatchingServer.arg(QString::fromStdString(name));
    EXPECT_EQ(tip.toPlainText(), watching);
    w.Minimise();
    WaitUntil([&] { return w.InTray(); });
    tip.setHtml(w.TrayIcon1()->toolTip());
    EXPECT_EQ(tip.toPlainText(), QStringLiteral("Vistral v3.0\n") + watching);
}

// Minimising rests the cycle under the program's hint; coming back starts a
// pass at once and the cycle from its first stage.
TEST(Tmain, MinimiseRestsTheCycleAndTheRestoreScansAtOnce) {
    WindowFixture f(std::map<QString, QString>{{"AutoS", "1"}});
    Tmain& w = f.Start();
    w.show();
    WaitUntil([&] { return w.Cycle().State().passStatus == kIdleStatus; });
    w.Timer1Timer();  // the cycle moves on past its first stage
    WaitUntil([&] { return w.Cycle().State().passStatus == kIdleStatus; });
    ASSERT_EQ(w.Cycle().State().intervalMs, 2000);

    w.Minimise();
    WaitUntil([&] { return w.InTray(); });
    ASSERT_TRUE(w.InTray());
    EXPECT_EQ(w.TrayHint(), "Vistral v3.0");
    QTextDocument tip;  // the tray's tip is rich text, as every tip of the program
    tip.setHtml(w.TrayIcon1()->toolTip());
    EXPECT_EQ(tip.toPlainText(), "Vistral v3.0");
    EXPECT_FALSE(w.Timer1()->isActive());
    // Offscreen there is no tray: the window stays an ordinary minimised one, and
    // Exit is not offered in the grid's menu.
    EXPECT_FALSE(w.Items().Exit2->isVisible());

    w.TrayIcon1DblClick();
    EXPECT_FALSE(w.InTray());
    EXPECT_FALSE(w.isMinimized());
    EXPECT_EQ(w.Cycle().State().intervalMs, 500);
    EXPECT_EQ(w.Cycle().State().passStatus, kScanningStatus);
    EXPECT_FALSE(w.Items().Exit2->isVisible());
    WaitUntil([&] { return w.Timer1()->isActive(); });  // re-enabled when the pass ends
    EXPECT_TRUE(w.Timer1()->isActive());
}

// Each game dialog edits its own game's parameters and writes the settings.
TEST(Tmain, GameDialogsEditTheirOwnGamesSettings) {
    WindowFixture f(std::map<QString, QString>{{"Param", "-one"}, {"Param2", "-two"}});
    Tmain& w = f.Start();
    ui::TSetth& halfLife = *w.Windows().halfLife;
    ui::TSetth2& halfLife2 = *w.Windows().halfLife2;
    halfLife2.Edit1()->setText("-console -steam -new");
    halfLife2.Button2Click();
    EXPECT_EQ(w.CurrentSettings().Param2, "-console -steam -new");
    EXPECT_EQ(w.CurrentSettings().Param, "-one");
    EXPECT_EQ(f.store->ReadText("Param2", {}), "-console -steam -new");
    halfLife.Edit1()->setText("-game two");
    halfLife.Button2Click();
    EXPECT_EQ(w.CurrentSettings().Param, "-game two");
    EXPECT_EQ(w.CurrentSettings().Param2, "-console -steam -new");
}

// A double click, Connect1 and the Monitor grid's N10 all join the selected
// server of the visible grid, with the stored path and parameters.
TEST(Tmain, EveryConnectStartsTheGameOfTheSelectedRow) {
    WindowFixture f({{"conf", "0"},
                     {"CDRun", "0"},
                     {"Path", "/games/half life/hl_linux"},
                     {"Param", "-console -noauth"},
                     {"ip2", "0"}});
    Tmain& w = f.Start();
    RecordingProcesses processes;
    w.SetLaunchProcesses(processes);
    ServerFields fields;
    fields.texts.fill("0");
    fields[Field::Address] = "127.0.0.2:27015";
    fields[Field::Folder] = "my_mod-2.0";
    fields[Field::Players] = "3";
    fields[Field::Max] = "16";
    fields[Field::Engine] = "1";
    fields[Field::Password] = "0";
    const std::vector<std::string> expected{"/games/half life/hl_linux",
                                            "-game",
                                            "my_mod-2.0",
                                            "-console",
                                            "-noauth",
                                            "+connect",
                                            "127.0.0.2:27015"};

    const auto join = [&](QAction* item, int page) {
        processes.started.clear();
        w.PC()->setCurrentIndex(page);
        if (page == 1) {
            w.Lists().monitor.Assign({"127.0.0.2:27015"});
        }
        ASSERT_TRUE(ShowAndSelect(w, fields));
        item ? item->trigger() : w.SGDblClick();
        WaitUntil([&] { return !processes.started.empty(); });  // after the clients' wait
        ASSERT_EQ(processes.started.size(), 1u);
        EXPECT_EQ(processes.started[0], expected);
        EXPECT_EQ(processes.killed, (std::vector<std::string>{"hl.exe", "hl2.exe"}));
        EXPECT_EQ(w.SelectedAddress(), "127.0.0.2:27015");
        processes.killed.clear();
        w.showNormal();
    };
    join(nullptr, 0);
    join(w.Items().Connect1, 0);
    join(w.Items().N10, 1);
}

// Each engine's server starts its own game with its own parameters, taken from
// the window's settings: the game really started, through the recording wine.
TEST(Tmain, EachEngineStartsItsOwnGameWithItsOwnParameters) {
    TempDir folder;
    const std::string log = folder.Path(QStringLiteral("starts")).toStdString();
    launch::testing::ScopedEnv record("VISTRAL_WINE_LOG", log);
    launch::testing::ScopedEnv path("PATH",
                                    launch::testing::kFakeWineFolder.string() + ":/usr/bin:/bin");
    WindowFixture f({{"conf", "0"},
                     {"CDRun", "0"},
                     {"Path", "/games/hl.exe"},
                     {"Param", "-gold -noauth"},
                     {"Path2", "/games/hl2.exe"},
                     {"Param2", "-source -novid"},
                     {"ip2", "0"}});
    Tmain& w = f.Start();
    struct Case {
        const char* engine;
        const char* folder;
        launch::testing::Args started;
    };
    const Case cases[] = {
        {"2",
         "hl2mp",
         {"/games/hl2.exe", "-game", "hl2mp", "-source", "-novid", "+connect", "127.0.0.2:27015"}},
        {"1",
         "valve",
         {"/games/hl.exe", "-game", "valve", "-gold", "-noauth", "+connect", "127.0.0.2:27015"}},
    };
    std::size_t starts = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        ServerFields fields;
        fields.texts.fill("0");
        fields[Field::Address] = "127.0.0.2:27015";
        fields[Field::Folder] = c.folder;
        fields[Field::Players] = "3";
        fields[Field::Max] = "16";
        fields[Field::Engine] = c.engine;
        ASSERT_TRUE(ShowAndSelect(w, fields));
        w.SGDblClick();
        const auto started = WaitForWineStarts(log, ++starts);
        ASSERT_EQ(started.size(), starts);
        EXPECT_EQ(started.back(), c.started);
        w.showNormal();
    }
}

// A game folder that is no plain name is refused in the language in force,
// showing the folder, before any client is ended or anything asked.
TEST(Tmain, AServerWhoseFolderIsNoPlainNameIsRefused) {
    WindowFixture f({{"conf", "1"}, {"CDRun", "0"}, {"Path", "/games/hl_linux"}, {"ip2", "0"}});
    Tmain& w = f.Start();
    RecordingProcesses processes;
    w.SetLaunchProcesses(processes);
    ServerFields fields;
    fields.texts.fill("0");
    fields[Field::Address] = "127.0.0.2:27015";
    fields[Field::Folder] = "-dev +exec x";
    fields[Field::Players] = "3";
    fields[Field::Max] = "16";
    fields[Field::Engine] = "1";
    ASSERT_TRUE(ShowAndSelect(w, fields));
    f.prompts.shown.clear();

    w.SGDblClick();
    EXPECT_EQ(f.prompts.shown,
              QStringList{Texts().sLaunchError + "\n" +
                          Texts().sBadGameFolder.arg(QStringLiteral("-dev +exec x"),
                                                     QStringLiteral("64"))});
    EXPECT_TRUE(processes.killed.empty());
    EXPECT_TRUE(processes.started.empty());
    EXPECT_EQ(w.SelectedAddress(), "127.0.0.2:27015");
}

// A game that cannot start says why under the launch error, in the window's
// own box: no wine on PATH for a Windows game, the system's words for a
// program that cannot be executed.
TEST(Tmain, AGameThatCannotStartShowsWhy) {
    TempDir folder;
    const QString notExecutable = folder.Path(QStringLiteral("hl_linux"));
    std::ofstream(notExecutable.toStdString()) << "#!/bin/sh\n";
    ASSERT_EQ(chmod(notExecutable.toLocal8Bit().constData(), 0400), 0);
    const QString noWine = folder.Path(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(noWine));
    launch::testing::ScopedEnv path("PATH", noWine.toStdString());
    struct Case {
        QString executable;
        QString reason;
    };
    const Case cases[] = {
        {QStringLiteral("/games/hl.exe"), {}},  // the wine text, in the language in force
        {notExecutable, notExecutable + QStringLiteral(": Permission denied")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable.toStdString());
        WindowFixture f({{"conf", "0"}, {"CDRun", "0"}, {"Path", c.executable}, {"ip2", "0"}});
        Tmain& w = f.Start();
        ServerFields fields;
        fields.texts.fill("0");
        fields[Field::Address] = "127.0.0.2:27015";
        fields[Field::Folder] = "valve";
        fields[Field::Players] = "3";
        fields[Field::Max] = "16";
        fields[Field::Engine] = "1";
        ASSERT_TRUE(ShowAndSelect(w, fields));
        f.prompts.shown.clear();
        w.SGDblClick();
        WaitUntil([&] { return !f.prompts.shown.isEmpty(); });  // after the clients' wait
        const QString reason = c.reason.isEmpty() ? Texts().sWineNotFound : c.reason;
        EXPECT_EQ(f.prompts.shown, QStringList{Texts().sLaunchError + "\n" + reason});
        EXPECT_FALSE(w.isMinimized());
    }
}

// A file dialog never starts under a folder that is missing, and never names
// a file by a path it would show cut.
TEST(OpenFileStart, AMissingFolderStartsAtItsNearestFolder) {
    TempDir temp;
    const QString there = temp.Path("there");
    ASSERT_TRUE(QDir().mkpath(there));
    const QString missing = temp.Path("missing/deeper");
    EXPECT_EQ(OpenFileStart(there, there + "/x.exe"), (FileDialogStart{there, there + "/x.exe"}));
    EXPECT_EQ(OpenFileStart(missing, missing + "/sub/cdeath.exe"),
              (FileDialogStart{QFileInfo(temp.Path("x")).path(), "cdeath.exe"}));
    EXPECT_EQ(OpenFileStart(there, QString()), (FileDialogStart{there, QString()}));
}

// With no network to broadcast on, the status bar says so beside where a
// socket failure shows, and a pass of another mode takes it away.
TEST(Tmain, ABroadcastThatReachesNoNetworkIsShownInTheStatusBar) {
    if (!LocalNetworks().empty()) {
        GTEST_SKIP() << "broadcasts only where loopback is the one interface";
    }
    WindowFixture f({{"Per", "0"}, {"Brc", "1"}});
    Tmain& w = f.Start();
    const auto failure = [&]() -> QLabel* {
        return w.statusBar()->findChild<QLabel*>(QStringLiteral("BroadcastError"));
    };
    WaitUntil([&] { return failure() != nullptr; });
    ASSERT_NE(failure(), nullptr);
    EXPECT_TRUE(failure()->isVisibleTo(&w));
    EXPECT_EQ(failure()->text(),
              Texts().sBroadcastFailed.arg("255.255.255.255: Network is unreachable"));

    w.Items().per->trigger();
    w.Timer1Timer();
    WaitUntil([&] { return !failure()->isVisibleTo(&w); });
    EXPECT_FALSE(failure()->isVisibleTo(&w));
}

// --- The players and ping chart ---------------------------------------------

namespace chart {

// A clock the test moves: each refresh's point lands where the test says.
struct TestClock {
    std::chrono::steady_clock::time_point now =
        std::chrono::steady_clock::time_point{} + std::chrono::hours(10);
};

ServerFields ServerOf(const std::string& players, const std::string& ping) {
    ServerFields fields;
    fields.texts.fill("x");
    fields[Field::Address] = "127.0.0.2:27015";
    fields[Field::Name] = "Arena";
    fields[Field::Players] = players;
    fields[Field::Max] = "16";
    fields[Field::Ping] = ping;
    return fields;
}

// A refresh of the Scanner grid that shows `players`.
void Refresh(Tmain& w, const std::string& players, const std::string& ping) {
    StoreServerRow(w.Lists().found, JoinServerRow(ServerOf(players, ping)));
    ui::ServerGridModel* model = w.GridModel(0);
    const std::string shown = players + " / 16";
    const auto done = [&] { return model->rowCount() == 1 && model->RowAt(0)[4] == shown; };
    // A tick may be a stage that sends rather than refreshes: a few at most.
    for (int tick = 0; tick < 5 && !done(); ++tick) {
        w.Timer1Timer();
        WaitUntil(done, std::chrono::milliseconds(800));
    }
    ASSERT_TRUE(done());
}

}  // namespace chart

// The View menu's tick, off by default: the details window is as it always was.
TEST(Tmain, TheChartTickIsOffByDefaultAndTheDetailsWindowAsDesigned) {
    WindowFixture f;
    Tmain& w = f.Start();
    ui::Tplrs& details = *w.Windows().details;
    QAction* tick = w.Items().Chart1;
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(tick->objectName(), QStringLiteral("Chart1"));
    EXPECT_TRUE(tick->isCheckable());
    EXPECT_FALSE(tick->isChecked());
    // In View, right after the filter.
    const auto* menu = w.findChild<QMenu*>(QStringLiteral("View1"));
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> view = menu->actions();
    const qsizetype filter = view.indexOf(w.Items().Filter1);
    ASSERT_GE(filter, 0);
    EXPECT_EQ(view.value(filter + 1), tick);
    EXPECT_EQ(tick->text(), QStringLiteral("График игроков и пинга"));
    w.Items().nglish1->trigger();
    EXPECT_EQ(tick->text(), QStringLiteral("Players and ping chart"));

    ui::Tplrs plain;
    plain.FormCreate(ui::Tplrs::kDefaultHeight, ui::kPSGDesignWidths,
                     w.screen()->availableGeometry());
    EXPECT_EQ(details.size(), plain.size());
    EXPECT_EQ(details.minimumHeight(), plain.minimumHeight());
    EXPECT_FALSE(details.ChartShown());
    w.Exit1Click();
    SettingsStore reread(f.temp.Path("settings.conf"));
    EXPECT_EQ(reread.ReadText("Chart", ""), QString("0"));
}

// Ticked, the details window grows by the chart and keeps the tick for the
// next start; its stored height stays the window's without the chart.
TEST(Tmain, TheChartTickGrowsTheDetailsWindowAndIsStored) {
    WindowFixture f;
    {
        Tmain& w = f.Start();
        ui::Tplrs& details = *w.Windows().details;
        const int before = details.height();
        w.Items().Chart1->trigger();
        EXPECT_TRUE(details.ChartShown());
        EXPECT_EQ(details.height(), before + ui::ServerChart::kHeight);
        w.Exit1Click();
    }
    SettingsStore reread(f.temp.Path("settings.conf"));
    EXPECT_EQ(reread.ReadText("Chart", ""), QString("1"));
    EXPECT_EQ(reread.ReadText("PHeight", ""), QString("420"));

    Tmain& w = f.Start();
    ui::Tplrs& details = *w.Windows().details;
    EXPECT_TRUE(w.Items().Chart1->isChecked());
    EXPECT_TRUE(details.ChartShown());
    EXPECT_EQ(details.height(), 420 + ui::ServerChart::kHeight);
    w.Items().Chart1->trigger();
    EXPECT_FALSE(details.ChartShown());
    EXPECT_EQ(details.height(), 420);
}

// The chart shows the history of the server whose details are shown, and
// takes each refresh while the window is open.
TEST(Tmain, TheChartFollowsTheShownServerAsRefreshesCome) {
    WindowFixture f;
    chart::TestClock clock;
    MainEnvironment env;
    env.store = f.store.get();
    env.prompts = &f.prompts;
    env.watchListPath = f.temp.Path("servers.scn");
    env.echo = QueryEngine::Echo::Never;
    env.clock = [&clock] { return clock.now; };
    Tmain& w = f.Open(env);
    w.ApplyLanguage();
    ui::Tplrs& details = *w.Windows().details;
    w.Items().Chart1->trigger();
    const ui::ServerChart& chart = *details.Chart();

    chart::Refresh(w, "3", "12");
    EXPECT_TRUE(chart.Points().empty());  // no server chosen yet
    w.SG()->selectRow(0);
    w.Items().Serverinfo1->trigger();
    WaitUntil([&] { return !chart.Points().empty(); });
    ASSERT_EQ(chart.Points().size(), 1u);
    EXPECT_EQ(chart.Points()[0].players, 3);
    EXPECT_EQ(chart.Points()[0].pingMs, 12);

    clock.now += ServerHistory::kBucket;
    chart::Refresh(w, "9", "Time out");
    ASSERT_EQ(chart.Points().size(), 2u);
    EXPECT_EQ(chart.Points()[1].players, 9);
    EXPECT_EQ(chart.Points()[1].pingMs, std::nullopt);
    EXPECT_EQ(chart.Points()[1].at, clock.now);

    // Off, the chart is left as it was; on again, it is brought up to date.
    w.Items().Chart1->trigger();
    clock.now += ServerHistory::kBucket;
    chart::Refresh(w, "5", "20");
    EXPECT_EQ(chart.Points().size(), 2u);
    w.Items().Chart1->trigger();
    ASSERT_EQ(chart.Points().size(), 3u);
    EXPECT_EQ(chart.Points()[2].players, 5);
    details.close();
}

}  // namespace
}  // namespace vistral::app
