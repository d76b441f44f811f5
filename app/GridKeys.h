#pragma once
// The keys of the server grids and the copy commands: each key runs a menu
// command, so a key and its item take one path.

#include <QPoint>
#include <QString>

#include "scan/ServerGrid.h"

class QAction;
class QMenu;
class QTableView;

namespace vistral::app {

// The commands a grid's keys run; a null one has no key there.
struct GridKeys {
    QAction* join = nullptr;         // Return and Enter
    QAction* info = nullptr;         // Ctrl+I and Alt+Return: the details window
    QAction* copyAddress = nullptr;  // Ctrl+C
    QAction* copyConnect = nullptr;  // Ctrl+Shift+C
    QAction* remove = nullptr;       // Delete
    QMenu* menu = nullptr;           // the row menu: the Menu key and Shift+F10
};

// Gives the commands their keys, working while `grid` has the focus. The row
// menu opens under the selected row, else at the grid's top.
void InstallGridKeys(QTableView& grid, const GridKeys& keys);

// Where, in the grid's viewport, the row menu opens from the keyboard: under
// the selected row where it is in sight, else the viewport's top left.
QPoint RowMenuPoint(const QTableView& grid);

enum class RowCopy { Address, ConnectCommand };

// What a copy of `row` puts on the clipboard: its host:port, or the game
// console's "connect host:port"; empty for a row without an address.
QString ClipboardText(const GridRow& row, RowCopy what);

// Puts ClipboardText on the clipboard; a row without an address leaves it alone.
void CopyRow(const GridRow& row, RowCopy what);

}  // namespace vistral::app
