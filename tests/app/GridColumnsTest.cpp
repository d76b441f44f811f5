// The table of the grids' columns against what the program makes of it: the
// headers the grids show in each language, and the names the settings store
// the columns' widths by.
#include "ui/GridColumns.h"

#include <gtest/gtest.h>

#include <QTableView>
#include <array>
#include <utility>

#include "TempDir.h"
#include "app/Lang.h"
#include "app/Settings.h"
#include "app/SettingsStore.h"
#include "scan/ServerGrid.h"
#include "ui/GridSortFilter.h"
#include "ui/ServerGridModel.h"

namespace vistral::app {
namespace {

using test::TempDir;

// Each column the window shows heads the grid with its own caption in either
// language, through the header row the grid contents carry; the columns past
// the window's edge have none.
TEST(GridColumns, EachShownColumnHasItsOwnHeaderInBothLanguages) {
    struct Case {
        Language language;
        std::array<QString, ui::kVisibleColumns> headers;
    };
    const Case cases[] = {
        {Language::Russian, {"IP Адрес:Порт", "Мод", "Сервер", "Карта", "Игроки", "Пинг"}},
        {Language::English, {"IP Addr:Port", "Mod", "Server name", "Map", "Players", "Ping"}},
    };
    for (const Case& c : cases) {
        ui::ServerGridModel model;
        QTableView grid;
        grid.setModel(&model);
        ui::InstallGridSortFilter(&grid);
        model.SetContent(ScannerGrid({}, ui::GridHeadersIn(TextsOf(c.language))));
        for (int column = 0; column < static_cast<int>(kGridColumns); ++column) {
            const QString expected = column < ui::kVisibleColumns
                                         ? c.headers[static_cast<std::size_t>(column)]
                                         : QString();
            EXPECT_EQ(grid.model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
                      expected)
                << column;
        }
    }
}

// The columns' widths keep the names the settings files have always stored
// them by: a file already written gives each column its own width back.
TEST(GridColumns, EachWidthIsStoredUnderItsColumnsName) {
    const std::pair<GridColumn, const char*> names[] = {
        {GridColumn::Address, "0"}, {GridColumn::Game, "1"},    {GridColumn::Name, "2"},
        {GridColumn::Map, "3"},     {GridColumn::Players, "4"}, {GridColumn::Ping, "5"},
    };
    TempDir temp;
    {
        SettingsStore store(temp.Path("before.conf"));
        for (const auto& [column, name] : names) {
            store.WriteText(name, QString::number(200 + ColumnIndex(column)));
        }
        store.Sync();
    }
    SettingsStore before(temp.Path("before.conf"));
    MainSettings loaded;
    ASSERT_TRUE(LoadSettings(before, loaded).complete);
    for (const auto& [column, name] : names) {
        EXPECT_EQ(loaded.columns[static_cast<std::size_t>(ColumnIndex(column))],
                  200 + ColumnIndex(column))
            << name;
        loaded.columns[static_cast<std::size_t>(ColumnIndex(column))] = 300 + ColumnIndex(column);
    }
    SettingsStore after(temp.Path("after.conf"));
    SaveSettings(after, loaded, DetailsSettings{}, {});
    for (const auto& [column, name] : names) {
        EXPECT_EQ(after.ReadInteger(name, 0), 300 + ColumnIndex(column)) << name;
    }
}

}  // namespace
}  // namespace vistral::app
