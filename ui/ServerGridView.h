#pragma once
// The two server grids (SG and sg2) as views: how one is built, and how a
// refresh's content is put into it without moving the user's place.

#include <string>
#include <vector>

#include "scan/ServerGrid.h"
#include "ui/PreparedRows.h"

class QTableView;
class QWidget;

namespace vistral::ui {

class ServerGridModel;
struct GridFilter;

// A server grid over `model`, with its look and drawing complete. Everything
// that styles the grid is set here, once and in this order, so that no later
// style sheet can bring back the palette of an earlier polish.
QTableView* MakeServerGrid(QWidget* parent, const char* name, ServerGridModel* model,
                           bool headerLine);

// The row the grid's commands act on, as the grid's model numbers its rows
// (a sorted or filtered grid shows them in another order): the top row of the
// selection, else the current row (a grid given the focus has one before any
// row is chosen), else the first row shown; -1 when no row shows, or when
// the filter hides the selected server.
int SelectedRow(const QTableView& grid);

// The top row of the selection, as the model numbers its rows; -1 when no row
// is shown selected.
int HighlightedRow(const QTableView& grid);

// The address of the grid's selected row; empty when no row is selected.
std::string SelectedAddress(const QTableView& grid, const ServerGridModel& model);

// Replaces the grid's content, with what the refresh prepared of it. The
// selection stays on the row of the same address (and is cleared when that
// server is gone); the grid does not scroll.
void ApplyGridContent(QTableView& grid, ServerGridModel& model, std::vector<GridRow> content,
                      PreparedRows prepared = {});

// Filters the grid. A selected server the filter hides is no longer selected
// (no other row takes its place); it is selected again when the filter, or a
// later refresh, shows it.
void ApplyGridFilter(QTableView& grid, ServerGridModel& model, const GridFilter& filter);

}  // namespace vistral::ui
