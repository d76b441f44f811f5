// The grids' keys through the real main window: each runs the menu command
// it stands for, on the selected row of the grid that has the focus.
#include "app/GridKeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <functional>

#include "WindowFixture.h"
#include "app/Lang.h"
#include "scan/WatchListFile.h"
#include "ui/Pls.h"

namespace vistral::app {
namespace {

using test::RecordingProcesses;
using test::RecordingPrompts;
using test::ShowAndSelect;
using test::WaitUntil;
using test::WindowFixture;

// Fills the Scanner grid with one answering server and selects it.
void ShowOneServer(Tmain& w, const std::string& address) {
    ServerFields fields;
    fields.texts.fill("0");
    fields[Field::Address] = address;
    fields[Field::Folder] = "valve";
    fields[Field::Players] = "3";
    fields[Field::Max] = "16";
    fields[Field::Engine] = "1";
    ASSERT_TRUE(ShowAndSelect(w, fields));
}

// The grid with the focus in the shown, active window, as a user's key finds it.
void FocusGrid(Tmain& w, QTableView* grid) {
    w.show();
    QApplication::setActiveWindow(&w);
    grid->setFocus();
    WaitUntil([&] { return QApplication::focusWidget() == grid; });
    ASSERT_EQ(QApplication::focusWidget(), grid);
}

// Return joins the selected server as a double click does.
TEST(GridKeys, ReturnJoinsTheSelectedServer) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        WindowFixture f({{"conf", "0"}, {"CDRun", "0"}, {"Path", "/games/hl_linux"}});
        Tmain& w = f.Start();
        RecordingProcesses processes;
        w.SetLaunchProcesses(processes);
        ShowOneServer(w, "127.0.0.2:27015");
        FocusGrid(w, w.SG());
        QTest::keyClick(w.SG(), key);
        WaitUntil([&] { return !processes.started.empty(); });
        ASSERT_EQ(processes.started.size(), 1u) << key;
        EXPECT_EQ(processes.started[0].back(), "127.0.0.2:27015");
    }
}

// Ctrl+C, Ctrl+Shift+C and both menus' copy items put the selected row's
// address, or the console's connect command, on the clipboard.
TEST(GridKeys, CopyPutsTheSelectedAddressOnTheClipboard) {
    WindowFixture f;
    Tmain& w = f.Start();
    w.Lists().monitor.Assign({"127.0.0.3:27016"});
    ShowOneServer(w, "127.0.0.2:27015");
    FocusGrid(w, w.SG());
    const MenuItems& m = w.Items();
    struct Case {
        const char* what;
        std::function<void()> copy;
        QString expected;
    };
    const std::vector<Case> cases{
        {"Ctrl+C", [&] { QTest::keyClick(w.SG(), Qt::Key_C, Qt::ControlModifier); },
         "127.0.0.2:27015"},
        {"Ctrl+Shift+C",
         [&] { QTest::keyClick(w.SG(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier); },
         "connect 127.0.0.2:27015"},
        {"Copy address", [&] { m.CopyAddress1->trigger(); }, "127.0.0.2:27015"},
        {"Copy connect command", [&] { m.CopyConnect1->trigger(); }, "connect 127.0.0.2:27015"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        c.copy();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.expected);
    }
    // The Monitor grid copies its own row, an entry that has not answered too.
    w.PC()->setCurrentIndex(1);
    w.Timer1Timer();
    WaitUntil([&] { return !Cell(w.GridModel(1)->RowAt(0), GridColumn::Address).empty(); });
    ASSERT_EQ(Cell(w.GridModel(1)->RowAt(0), GridColumn::Address), "127.0.0.3:27016");
    w.sg2()->selectRow(0);
    FocusGrid(w, w.sg2());
    QTest::keyClick(w.sg2(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "127.0.0.3:27016");
    m.CopyConnect1->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "connect 127.0.0.3:27016");
}

// Answers every confirmation with Yes.
struct ConfirmingPrompts : RecordingPrompts {
    bool Confirm(const QString& t) override {
        shown << t;
        return true;
    }
};

// Delete on the Monitor grid asks as the menu's Delete server does, then deletes.
TEST(GridKeys, DeleteOnTheMonitorGridDeletesTheSelectedEntry) {
    WindowFixture f;
    ConfirmingPrompts prompts;
    MainEnvironment env = f.Environment();
    env.prompts = &prompts;
    Tmain& w = f.Open(env);
    w.ApplyLanguage();
    w.Lists().monitor.Assign({"127.0.0.3:27016", "127.0.0.4:27017"});
    w.PC()->setCurrentIndex(1);
    WaitUntil([&] { return w.GridModel(1)->rowCount() == 2; });
    w.sg2()->selectRow(1);
    FocusGrid(w, w.sg2());
    prompts.shown.clear();
    QTest::keyClick(w.sg2(), Qt::Key_Delete);
    EXPECT_EQ(prompts.shown, QStringList{Texts().sDeleteCaption + "127.0.0.4:27017?"});
    EXPECT_EQ(w.Lists().monitor.Snapshot(), std::vector<std::string>{"127.0.0.3:27016"});
    EXPECT_EQ(LoadWatchList(env.watchListPath.toStdString()),
              std::vector<std::string>{"127.0.0.3:27016"});
    // The deleted row is gone and no row is shown selected: Delete again acts
    // on none, until a row is chosen.
    WaitUntil([&] { return w.GridModel(1)->rowCount() == 1; });
    ASSERT_EQ(w.GridModel(1)->rowCount(), 1);
    ASSERT_FALSE(w.sg2()->selectionModel()->hasSelection());
    prompts.shown.clear();
    QTest::keyClick(w.sg2(), Qt::Key_Delete);
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join("|").toStdString();
    w.Items().Deleteserver1->trigger();
    EXPECT_TRUE(prompts.shown.isEmpty());
    w.sg2()->selectRow(0);
    QTest::keyClick(w.sg2(), Qt::Key_Delete);
    EXPECT_EQ(prompts.shown, QStringList{Texts().sDeleteCaption + "127.0.0.3:27016?"});
    EXPECT_TRUE(w.Lists().monitor.Snapshot().empty());
    // Delete on the Scanner grid deletes nothing.
    w.Lists().monitor.Assign({"127.0.0.3:27016"});
    w.PC()->setCurrentIndex(0);
    FocusGrid(w, w.SG());
    prompts.shown.clear();
    QTest::keyClick(w.SG(), Qt::Key_Delete);
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(w.Lists().monitor.Snapshot(), std::vector<std::string>{"127.0.0.3:27016"});
}

// Escape closes the details window.
TEST(GridKeys, EscapeClosesTheDetailsWindow) {
    ui::Tplrs details;
    details.show();
    QApplication::setActiveWindow(&details);
    WaitUntil([&] { return details.isVisible(); });
    QTest::keyClick(&details, Qt::Key_Escape);
    EXPECT_FALSE(details.isVisible());
}

TEST(GridKeys, ClipboardTextOfARow) {
    GridRow row{};
    EXPECT_EQ(ClipboardText(row, RowCopy::Address), QString());
    EXPECT_EQ(ClipboardText(row, RowCopy::ConnectCommand), QString());
    Cell(row, GridColumn::Address) = "cs.example.net:27015";
    EXPECT_EQ(ClipboardText(row, RowCopy::Address), "cs.example.net:27015");
    EXPECT_EQ(ClipboardText(row, RowCopy::ConnectCommand), "connect cs.example.net:27015");
}

}  // namespace
}  // namespace vistral::app
