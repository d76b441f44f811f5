#include "ui/ServerGridView.h"

#include <QAbstractProxyModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

#include "ui/GridDrawing.h"
#include "ui/GridGeometry.h"
#include "ui/GridSortFilter.h"
#include "ui/ServerGridModel.h"

namespace vistral::ui {
namespace {

// The model's row shown as the view's row `viewRow`, through the grid's sort
// and filter when it has them; -1 when the view has no such row.
int ModelRow(const QTableView& grid, int viewRow) {
    if (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(grid.model())) {
        return proxy->mapToSource(proxy->index(viewRow, 0)).row();
    }
    return viewRow;
}

// Where the model's row `row` shows; invalid when it is filtered out.
QModelIndex ViewIndex(const QTableView& grid, const ServerGridModel& model, int row) {
    if (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(grid.model())) {
        return proxy->mapFromSource(model.index(row, 0));
    }
    return model.index(row, 0);
}

// The server the commands should act on across a change of content or
// filter: the one selected, else the one the filter hides.
std::string KeptSelection(const QTableView& grid, const ServerGridModel& model) {
    std::string address = SelectedAddress(grid, model);
    if (address.empty()) {
        if (const GridSortFilter* proxy = SortFilterOf(grid)) {
            address = proxy->HiddenSelection();
        }
    }
    return address;
}

// Selects `address` again where it shows. Where the filter hides it, no row
// is selected or current, and the proxy keeps it for later; a server gone
// from the grid is forgotten.
void Reselect(QTableView& grid, const ServerGridModel& model, const std::string& address) {
    GridSortFilter* proxy = SortFilterOf(grid);
    if (proxy != nullptr) {
        proxy->SetHiddenSelection({});
    }
    if (address.empty()) {
        return;
    }
    QItemSelectionModel* selection = grid.selectionModel();
    for (int row = 0; row < model.rowCount(); ++row) {
        if (Cell(model.RowAt(row), GridColumn::Address) != address) {
            continue;
        }
        if (const QModelIndex shown = ViewIndex(grid, model, row); shown.isValid()) {
            selection->setCurrentIndex(
                shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        } else {
            selection->clear();
            if (proxy != nullptr) {
                proxy->SetHiddenSelection(address);
            }
        }
        return;
    }
    selection->clear();
}

}  // namespace

QTableView* MakeServerGrid(QWidget* parent, const char* name, ServerGridModel* model,
                           bool headerLine) {
    auto* grid = new QTableView(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setModel(model);
    grid->setFrameShape(QFrame::NoFrame);
    grid->setShowGrid(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->setWordWrap(false);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setHighlightSections(false);
    if (!headerLine) {
        grid->horizontalHeader()->setStyleSheet(
            QStringLiteral("QHeaderView::section { border: none; }"));
    }
    for (int c = 0; c < kVisibleColumns; ++c) {
        grid->setColumnWidth(c, kGridDesignWidths[static_cast<std::size_t>(c)] + kGridLine);
    }
    InstallServerGridDrawing(grid, headerLine);
    return grid;
}

int SelectedRow(const QTableView& grid) {
    int top = -1;
    if (const QItemSelectionModel* selection = grid.selectionModel()) {
        for (const QItemSelectionRange& range : selection->selection()) {
            top = top < 0 ? range.top() : std::min(top, range.top());
        }
        if (top < 0 && selection->currentIndex().isValid()) {
            top = selection->currentIndex().row();
        }
    }
    if (const GridSortFilter* proxy = SortFilterOf(grid);
        top < 0 && proxy != nullptr && !proxy->HiddenSelection().empty()) {
        return -1;  // the chosen server is hidden: no other row stands in for it
    }
    return ModelRow(grid, std::max(top, 0));
}

int HighlightedRow(const QTableView& grid) {
    const QItemSelectionModel* selection = grid.selectionModel();
    if (selection == nullptr || !selection->hasSelection()) {
        return -1;
    }
    return SelectedRow(grid);
}

std::string SelectedAddress(const QTableView& grid, const ServerGridModel& model) {
    // A current row that is not highlighted is not kept across a refresh.
    const QItemSelectionModel* selection = grid.selectionModel();
    if (selection == nullptr || !selection->hasSelection()) {
        return {};
    }
    return Cell(model.RowAt(SelectedRow(grid)), GridColumn::Address);
}

void ApplyGridContent(QTableView& grid, ServerGridModel& model, std::vector<GridRow> content,
                      PreparedRows prepared) {
    const std::string selected = KeptSelection(grid, model);
    QScrollBar* scroll = grid.verticalScrollBar();
    const int scrolled = scroll->value();
    model.SetContent(std::move(content), std::move(prepared));
    Reselect(grid, model, selected);
    scroll->setValue(scrolled);
}

void ApplyGridFilter(QTableView& grid, ServerGridModel& model, const GridFilter& filter) {
    GridSortFilter* proxy = SortFilterOf(grid);
    if (proxy == nullptr || proxy->Filter() == filter) {
        return;
    }
    const std::string selected = KeptSelection(grid, model);
    proxy->SetFilter(filter);
    Reselect(grid, model, selected);
}

}  // namespace vistral::ui
