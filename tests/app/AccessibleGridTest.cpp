// What a screen reader is told of the main window, read through Qt's
// accessibility interfaces of the real window: the grids' cells say what
// their pictures and colours show, a sorted header says how it sorts, and the
// grids and the filter field have names, in the language in force.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QHeaderView>
#include <QStringList>
#include <QTableView>

#include "WindowFixture.h"
#include "app/Lang.h"
#include "query/ServerRow.h"
#include "ui/GridFilterField.h"
#include "ui/GridSortFilter.h"

namespace vistral::app {
namespace {

using test::ShowAndSelect;
using test::WindowFixture;

// A locked, anti-cheat, full dedicated Linux server.
ServerFields LockedFullServer() {
    ServerFields fields;
    fields.texts.fill("0");
    fields[Field::Address] = "127.0.0.2:27015";
    fields[Field::Name] = "Quiet Room";
    fields[Field::Map] = "de_dust2";
    fields[Field::Game] = "Counter-Strike";
    fields[Field::Folder] = "cstrike";
    fields[Field::Players] = "2";
    fields[Field::Max] = "2";
    fields[Field::Password] = "1";
    fields[Field::Secure] = "1";
    fields[Field::Os] = "l";
    fields[Field::ServerType] = "d";
    fields[Field::Engine] = "1";
    return fields;
}

QString Name(QAccessibleInterface* item) {
    return item != nullptr ? item->text(QAccessible::Name) : QStringLiteral("<none>");
}

// The header cells of a table, left to right.
std::vector<QAccessibleInterface*> HeaderCells(QAccessibleInterface* table) {
    std::vector<QAccessibleInterface*> cells;
    for (int i = 0; i < table->childCount(); ++i) {
        if (QAccessibleInterface* child = table->child(i);
            child != nullptr && child->role() == QAccessible::ColumnHeader) {
            cells.push_back(child);
        }
    }
    return cells;
}

TEST(AccessibleGrid, ARowHeadersAndNamesReadAsTheyShowInBothLanguages) {
    struct Case {
        bool russian;
        QStringList addressWords;  // the pictures of the address cell
        QString full;
        QString sortedHeader;
        QString grid, watchGrid, filter;
    };
    const Case cases[] = {
        {false,
         {"Dedicated server, locked with a password", "Protected by an anti-cheat",
          "Server on Linux"},
         "full server",
         "Players, sorted ascending",
         "Servers found",
         "Watched servers",
         "Filter"},
        {true,
         {"Выделенный сервер, закрыт паролем", "Защищён античитом", "Сервер на Linux"},
         "сервер полон",
         "Игроки, по возрастанию",
         "Найденные серверы",
         "Серверы из списка",
         "Фильтр"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.russian ? "Russian" : "English");
        WindowFixture f(std::map<QString, QString>{{"Rus", c.russian ? "1" : "0"}});
        Tmain& w = f.Start();
        ASSERT_TRUE(ShowAndSelect(w, LockedFullServer()));
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(w.SG());
        ASSERT_NE(table, nullptr);
        ASSERT_NE(table->tableInterface(), nullptr);
        // Only the columns the eye sees are there to read.
        EXPECT_EQ(table->tableInterface()->columnCount(), 6);
        QStringList row;
        for (int column = 0; column < 6; ++column) {
            row << Name(table->tableInterface()->cellAt(0, column));
        }
        const QString address = row[0];
        EXPECT_EQ(address, (QStringList{"127.0.0.2:27015"} + c.addressWords).join(", "));
        EXPECT_EQ(row[4], "2 / 2, " + c.full);
        EXPECT_EQ(row[2], "Quiet Room");
        EXPECT_EQ(table->tableInterface()->cellAt(0, 4)->text(QAccessible::Description), c.full);

        // A header click sorts; the header says so in words, not by its arrow.
        ui::SortFilterOf(*w.SG())->HeaderClicked(4);
        const std::vector<QAccessibleInterface*> headers = HeaderCells(table);
        ASSERT_EQ(headers.size(), 6u);
        EXPECT_EQ(Name(headers[4]), c.sortedHeader);
        EXPECT_FALSE(Name(headers[3]).contains(u'▲'));

        EXPECT_EQ(table->text(QAccessible::Name), c.grid);
        EXPECT_EQ(Name(QAccessible::queryAccessibleInterface(w.sg2())), c.watchGrid);
        EXPECT_EQ(Name(QAccessible::queryAccessibleInterface(w.FilterField())), c.filter);
    }
}

// A switch of language renames at once, the cells' words too.
TEST(AccessibleGrid, ALanguageSwitchRenamesAtOnce) {
    WindowFixture f(std::map<QString, QString>{{"Rus", "0"}});
    Tmain& w = f.Start();
    ASSERT_TRUE(ShowAndSelect(w, LockedFullServer()));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(w.SG());
    EXPECT_EQ(table->text(QAccessible::Name), "Servers found");
    w.Items().N5->trigger();
    EXPECT_EQ(table->text(QAccessible::Name), "Найденные серверы");
    EXPECT_TRUE(Name(table->tableInterface()->cellAt(0, 4)).endsWith("сервер полон"));
}

// A server without pictures (no reply yet, or not full and open) reads its text alone.
TEST(AccessibleGrid, PlainCellsReadTheirTextAlone) {
    WindowFixture f(std::map<QString, QString>{{"Rus", "0"}});
    Tmain& w = f.Start();
    ServerFields open = LockedFullServer();
    open[Field::Password] = "0";
    open[Field::Secure] = "0";
    open[Field::Players] = "1";
    // A server's name that is markup is read as typed.
    open[Field::Name] = "<img src=\"/dev/zero\">&<b>x";
    ASSERT_TRUE(ShowAndSelect(w, open));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(w.SG());
    EXPECT_EQ(Name(table->tableInterface()->cellAt(0, 0)),
              "127.0.0.2:27015, Dedicated server, Server on Linux");
    EXPECT_EQ(Name(table->tableInterface()->cellAt(0, 4)), "1 / 2");
    EXPECT_EQ(table->tableInterface()->cellAt(0, 4)->text(QAccessible::Description), "");
    EXPECT_EQ(Name(table->tableInterface()->cellAt(0, 1)), "Counter-Strike");
    EXPECT_EQ(Name(table->tableInterface()->cellAt(0, 2)), "<img src=\"/dev/zero\">&<b>x");
}

}  // namespace
}  // namespace vistral::app
