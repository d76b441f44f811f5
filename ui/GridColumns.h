#pragma once
// The columns the server grids show, one row each, in the order they show:
// what a column holds, its width as designed, the name its stored width goes
// by, its header, how it sorts and what its cells draw. The window's width, the
// settings, the headers, the sorting, the drawing and the tips read them here.
//
// A new column is a row here; its GridColumn, right after the last shown one,
// and its cell in ServerCells (scan/ServerGrid); and its header in app/Lang.

#include <QString>
#include <array>
#include <cstddef>

#include "app/Lang.h"  // the headers are named by their member of the language's texts
#include "scan/ServerGrid.h"

namespace vistral::ui {

// How two cells of a column order (CompareCells).
enum class SortKind {
    Text,     // the standard order; empty cells last
    Address,  // by the four numbers and the port; host names last
    Number,   // by the number the cell starts with: the count of "12 / 16", a ping
};

// What a cell draws besides its text on a row with a reply (one with a
// password flag), and so what its tip tells besides a text too long to show.
enum class CellLook {
    Text,            // the text alone
    ServerPictures,  // listen or dedicated, secure, and the system: each picture has a tip
    GamePicture,     // the game's picture; its tip names the game
    PlayerCount,     // red when full; while bots are counted apart the tip tells them
};

struct VisibleColumn {
    GridColumn id;
    int designWidth;       // without the grid line after it
    const char* widthKey;  // the stored width's name: files already written use it
    QString app::InterfaceTexts::*header;
    SortKind sort;
    CellLook look;
};

inline constexpr std::array kColumnTable{
    VisibleColumn{GridColumn::Address, 124, "0", &app::InterfaceTexts::sColAddress,
                  SortKind::Address, CellLook::ServerPictures},
    VisibleColumn{GridColumn::Game, 87, "1", &app::InterfaceTexts::sColMod, SortKind::Text,
                  CellLook::GamePicture},
    VisibleColumn{GridColumn::Name, 239, "2", &app::InterfaceTexts::sColServerName, SortKind::Text,
                  CellLook::Text},
    VisibleColumn{GridColumn::Map, 65, "3", &app::InterfaceTexts::sColMap, SortKind::Text,
                  CellLook::Text},
    VisibleColumn{GridColumn::Players, 56, "4", &app::InterfaceTexts::sColPlayers, SortKind::Number,
                  CellLook::PlayerCount},
    VisibleColumn{GridColumn::Ping, 47, "5", &app::InterfaceTexts::sColPing, SortKind::Number,
                  CellLook::Text},
};

// The columns the grids show; a row's cells from this one on are read from
// the row, never shown.
inline constexpr int kVisibleColumns = static_cast<int>(kColumnTable.size());

// The views number the columns as GridColumn does: row n of the table is column n.
constexpr bool RowsFollowTheColumns() {
    for (std::size_t i = 0; i < kColumnTable.size(); ++i) {
        if (ColumnIndex(kColumnTable[i].id) != static_cast<int>(i)) {
            return false;
        }
    }
    return kColumnTable.size() <= kGridColumns;
}
static_assert(RowsFollowTheColumns());

// The row of the grids' column `column`; none for a column the grids do not show.
constexpr const VisibleColumn* VisibleColumnAt(int column) {
    return column >= 0 && column < kVisibleColumns ? &kColumnTable[static_cast<std::size_t>(column)]
                                                   : nullptr;
}

constexpr SortKind SortOf(int column) {
    const VisibleColumn* shown = VisibleColumnAt(column);
    return shown != nullptr ? shown->sort : SortKind::Text;
}

constexpr CellLook LookOf(int column) {
    const VisibleColumn* shown = VisibleColumnAt(column);
    return shown != nullptr ? shown->look : CellLook::Text;
}

// The header row the grid contents carry, in the language of `texts`.
GridHeaders GridHeadersIn(const app::InterfaceTexts& texts);

}  // namespace vistral::ui
