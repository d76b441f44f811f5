// The keyboard through the real main window: from the filter field into the
// grid and on to a join, a selection the filter hides that joins nothing, the
// details window's key and Escape, and the row menu's keys.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <string>
#include <utility>
#include <vector>

#include "WindowFixture.h"
#include "app/GridKeys.h"
#include "query/ServerRow.h"
#include "ui/GridFilterField.h"
#include "ui/Pls.h"
#include "ui/ServerGridModel.h"
#include "ui/ServerGridView.h"

namespace vistral::app {
namespace {

using test::RecordingProcesses;
using test::WaitUntil;
using test::WindowFixture;

// The window with a game to start, and the Scanner grid showing `servers`
// (address, name) as a scan would have stored them.
struct Fixture : WindowFixture {
    RecordingProcesses processes;
    Tmain& w;

    explicit Fixture(const std::vector<std::pair<std::string, std::string>>& servers)
        : WindowFixture({{"conf", "0"}, {"CDRun", "0"}, {"Path", "/games/hl_linux"}}), w(Start()) {
        w.SetLaunchProcesses(processes);
        for (const auto& [address, name] : servers) {
            ServerFields fields;
            fields.texts.fill("0");
            fields[Field::Address] = address;
            fields[Field::Name] = name;
            fields[Field::Folder] = "valve";
            fields[Field::Players] = "3";
            fields[Field::Max] = "16";
            fields[Field::Engine] = "1";
            StoreServerRow(w.Lists().found, JoinServerRow(fields));
        }
        const ui::ServerGridModel* model = w.GridModel(0);
        const auto shown = [&] {
            return model->rowCount() == static_cast<int>(servers.size()) &&
                   !Cell(model->RowAt(0), GridColumn::Address).empty();
        };
        for (int tick = 0; tick < 5 && !shown(); ++tick) {
            w.Timer1Timer();
            WaitUntil(shown, std::chrono::seconds(1));
        }
        w.show();
        QApplication::setActiveWindow(&w);
        WaitUntil([&] { return w.isActiveWindow(); });
    }
    ~Fixture() { window.reset(); }  // before the processes its launch was given

    ui::GridFilterField& Field() { return *w.FilterField(); }
    void OpenFilter(const QString& text) {
        w.Items().Filter1->trigger();
        Field().setText(text);
    }
    void Key(QWidget* to, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(to, key, modifiers);
        QApplication::processEvents();
    }
    std::string Selected() const { return ui::SelectedAddress(*w.SG(), *w.GridModel(0)); }
    void Select(const std::string& address) {
        const QAbstractItemModel* shown = w.SG()->model();
        for (int row = 0; row < shown->rowCount(); ++row) {
            if (shown->index(row, 0).data().toString().toStdString() == address) {
                w.SG()->selectRow(row);
            }
        }
        ASSERT_EQ(Selected(), address);
    }
    // The address each started game was given.
    std::vector<std::string> Joined() const {
        std::vector<std::string> joined;
        for (const std::vector<std::string>& started : processes.started) {
            joined.push_back(started.back());
        }
        return joined;
    }
};

const std::vector<std::pair<std::string, std::string>> kTwo{{"127.0.0.2:27015", "Alpha"},
                                                            {"127.0.0.3:27015", "Bravo"}};

// Return in the filter field joins the row shown selected, or the only row
// shown; with several rows and none selected it joins nothing.
TEST(KeyboardFlow, ReturnInTheFilterJoinsTheSelectedOrTheOnlyRow) {
    Fixture f(kTwo);
    f.OpenFilter("brav");
    ASSERT_EQ(f.w.SG()->model()->rowCount(), 1);
    f.Key(&f.Field(), Qt::Key_Return);
    WaitUntil([&] { return f.processes.started.size() == 1; });
    EXPECT_EQ(f.Joined(), std::vector<std::string>{"127.0.0.3:27015"});

    f.Field().setText("a");  // both
    ASSERT_EQ(f.w.SG()->model()->rowCount(), 2);
    EXPECT_EQ(f.Selected(), "127.0.0.3:27015");
    f.Key(&f.Field(), Qt::Key_Enter);
    WaitUntil([&] { return f.processes.started.size() == 2; });
    EXPECT_EQ(f.Joined(), (std::vector<std::string>{"127.0.0.3:27015", "127.0.0.3:27015"}));

    f.w.SG()->clearSelection();
    f.Key(&f.Field(), Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_EQ(f.processes.started.size(), 2u);
}

// Down and Tab go from the field into the grid, on the selected row or the first.
TEST(KeyboardFlow, DownAndTabGoFromTheFilterIntoTheGrid) {
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Tab}) {
        Fixture f(kTwo);
        f.OpenFilter("");
        WaitUntil([&] { return QApplication::focusWidget() == &f.Field(); });
        f.Key(&f.Field(), key);
        WaitUntil([&] { return QApplication::focusWidget() == f.w.SG(); });
        EXPECT_EQ(QApplication::focusWidget(), f.w.SG()) << key;
        EXPECT_EQ(f.Selected(), "127.0.0.2:27015") << key;
    }
    Fixture f(kTwo);
    f.Select("127.0.0.3:27015");
    f.OpenFilter("");
    f.Key(&f.Field(), Qt::Key_Down);
    EXPECT_EQ(f.Selected(), "127.0.0.3:27015");
}

// The filter hides the chosen server: Return, in the grid or the field, joins
// none of the rows shown, and Escape brings the chosen server back selected.
TEST(KeyboardFlow, ASelectionTheFilterHidesJoinsNothingAndComesBackAfterEscape) {
    Fixture f(
        {{"127.0.0.2:27015", "Alpha"}, {"127.0.0.3:27015", "Bravo"}, {"127.0.0.4:27015", "Brava"}});
    f.Select("127.0.0.2:27015");
    f.OpenFilter("brav");
    ASSERT_EQ(f.w.SG()->model()->rowCount(), 2);
    EXPECT_EQ(f.Selected(), "");
    f.Key(&f.Field(), Qt::Key_Return);
    f.w.SG()->setFocus();
    f.Key(f.w.SG(), Qt::Key_Return);
    QTest::qWait(200);
    EXPECT_EQ(f.Joined(), std::vector<std::string>{});
    f.Key(&f.Field(), Qt::Key_Escape);
    EXPECT_FALSE(f.Field().isVisible());
    EXPECT_EQ(f.Selected(), "127.0.0.2:27015");
}

// Ctrl+I and Alt+Return open the details window of the selected row, as the
// row menu's Server info does, and Escape in the main window puts it away.
TEST(KeyboardFlow, AKeyOpensTheDetailsWindowAndEscapeInTheMainWindowClosesIt) {
    for (const QKeyCombination key : {Qt::CTRL | Qt::Key_I, Qt::ALT | Qt::Key_Return}) {
        Fixture f(kTwo);
        f.Select("127.0.0.3:27015");
        f.w.SG()->setFocus();
        ui::Tplrs& details = *f.w.Windows().details;
        f.Key(f.w.SG(), key.key(), key.keyboardModifiers());
        WaitUntil([&] { return details.isVisible(); });
        ASSERT_TRUE(details.isVisible());
        EXPECT_TRUE(details.windowTitle().contains("Bravo")) << details.windowTitle().toStdString();
        EXPECT_TRUE(f.processes.started.empty());

        QApplication::setActiveWindow(&f.w);
        f.w.SG()->setFocus();
        f.Key(f.w.SG(), Qt::Key_Escape);
        EXPECT_FALSE(details.isVisible());
    }
}

// The Menu key and Shift+F10 open the row menu under the selected row.
TEST(KeyboardFlow, TheMenuKeyAndShiftF10OpenTheRowMenu) {
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Menu), Qt::SHIFT | Qt::Key_F10}) {
        Fixture f(kTwo);
        f.Select("127.0.0.3:27015");
        f.w.SG()->setFocus();
        auto* menu = f.w.findChild<QMenu*>(QStringLiteral("PopupMenu1"));
        ASSERT_NE(menu, nullptr);
        f.Key(f.w.SG(), key.key(), key.keyboardModifiers());
        WaitUntil([&] { return menu->isVisible(); });
        EXPECT_TRUE(menu->isVisible());
        menu->close();
    }
    Fixture f(kTwo);
    f.Select("127.0.0.3:27015");
    EXPECT_EQ(f.w.SG()->rowAt(RowMenuPoint(*f.w.SG()).y()), 1);
    EXPECT_EQ(RowMenuPoint(*f.w.SG()).x(), 0);
    f.w.SG()->clearSelection();
    EXPECT_EQ(RowMenuPoint(*f.w.SG()), QPoint(0, 0));
}

// The View menu's Filter item shows its key, and the key opens the field.
TEST(KeyboardFlow, TheFilterItemShowsItsKey) {
    Fixture f(kTwo);
    EXPECT_EQ(f.w.Items().Filter1->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
    f.w.SG()->setFocus();
    f.Key(f.w.SG(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(f.Field().isVisible());
    f.Key(&f.Field(), Qt::Key_Escape);
    f.Key(f.w.SG(), Qt::Key_Slash);
    EXPECT_TRUE(f.Field().isVisible());
}

}  // namespace
}  // namespace vistral::app
