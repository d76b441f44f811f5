#include "ui/ServerGridView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>

#include "ui/GridDrawing.h"
#include "ui/GridGeometry.h"
#include "ui/ServerGridModel.h"

namespace vistral::ui {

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
    for (int c = 0; c < static_cast<int>(kGridColumns); ++c) {
        const int width = c < kVisibleColumns ? kGridDesignWidths[static_cast<std::size_t>(c)]
                                              : kColumnWidthBeyond;
        grid->setColumnWidth(c, width + kGridLine);
    }
    InstallServerGridDrawing(grid, headerLine);
    return grid;
}

std::string SelectedAddress(const QTableView& grid, const ServerGridModel& model) {
    const QModelIndex current = grid.currentIndex();
    const auto row = static_cast<std::size_t>(current.row()) + 1;  // content row 0 is the header
    if (!current.isValid() || !grid.selectionModel()->isRowSelected(current.row(), {}) ||
        row >= model.Content().size()) {
        return {};
    }
    return Cell(model.Content()[row], GridColumn::Address);
}

void ApplyGridContent(QTableView& grid, ServerGridModel& model, std::vector<GridRow> content) {
    const std::string selected = SelectedAddress(grid, model);
    QScrollBar* scroll = grid.verticalScrollBar();
    const int scrolled = scroll->value();
    model.SetContent(std::move(content));
    if (!selected.empty()) {
        const std::vector<GridRow>& rows = model.Content();
        for (std::size_t r = 1; r < rows.size(); ++r) {
            if (Cell(rows[r], GridColumn::Address) == selected) {
                grid.selectionModel()->setCurrentIndex(
                    model.index(static_cast<int>(r) - 1, 0),
                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                break;
            }
        }
    }
    scroll->setValue(scrolled);
}

}  // namespace vistral::ui
