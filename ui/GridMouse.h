#pragma once
// What a mouse press and a mouse release do on the server grids (SG and sg2).

#include <functional>

class QTableView;
class QWidget;

namespace vistral::ui {

// A press with any button on a data row selects that row, so that the pop-up
// menu and the details request act on it; a press on the header or below the
// rows leaves the selection alone. Every press, wherever it lands on the grid,
// then calls `pressed`. Gives the grid a selection model of its own: call it
// after the grid has its model and before anything connects to its selection model.
void InstallServerGridPress(QTableView* grid, std::function<void()> pressed);

// Brings `window` to the front when it is shown.
void RaiseIfVisible(QWidget* window);

// Columns 0 to 5 of `from` become those of both grids. Returns the window width
// they call for: each column with its grid line, plus 16 for the scroll bar.
int SyncServerGridColumns(const QTableView* from, QTableView* SG, QTableView* sg2);

// On every mouse release over either grid (its rows or its header), the grid
// released over hands its first six columns to both grids, and
// `setWindowWidth` gets the width they call for.
void InstallColumnWidthSync(QTableView* SG, QTableView* sg2,
                            std::function<void(int)> setWindowWidth);

}  // namespace vistral::ui
