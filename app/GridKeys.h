#pragma once
// The keys of the server grids and the copy commands: each key runs a menu
// command, so a key and its item take one path.

#include <QString>

#include "scan/ServerGrid.h"

class QAction;
class QTableView;

namespace vistral::app {

// The commands a grid's keys run; a null one has no key there.
struct GridKeys {
    QAction* join = nullptr;         // Return and Enter
    QAction* copyAddress = nullptr;  // Ctrl+C
    QAction* copyConnect = nullptr;  // Ctrl+Shift+C
    QAction* remove = nullptr;       // Delete
};

// Gives the commands their keys, working while `grid` has the focus.
void InstallGridKeys(QTableView& grid, const GridKeys& keys);

enum class RowCopy { Address, ConnectCommand };

// What a copy of `row` puts on the clipboard: its host:port, or the game
// console's "connect host:port"; empty for a row without an address.
QString ClipboardText(const GridRow& row, RowCopy what);

// Puts ClipboardText on the clipboard; a row without an address leaves it alone.
void CopyRow(const GridRow& row, RowCopy what);

}  // namespace vistral::app
