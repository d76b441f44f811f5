#include "ui/ServerGridModel.h"

#include <QAbstractProxyModel>
#include <QThreadPool>
#include <memory>
#include <utility>

#include "ui/GridColumns.h"
#include "ui/GridSortFilter.h"

namespace vistral::ui {
namespace {

// Freeing the cells of ten thousand rows takes the window thread longer than
// drawing the grid, so a pool thread frees the content a refresh replaced. A
// small grid is freed at once: waking a thread for it would cost more.
constexpr std::size_t kRowsFreedHere = 1000;

void FreeElsewhere(std::vector<GridRow> replaced, PreparedRows prepared) {
    if (replaced.size() <= kRowsFreedHere) {
        return;
    }
    // The task holds the only reference, so the last one goes on the pool thread.
    auto held = std::make_shared<std::pair<std::vector<GridRow>, PreparedRows>>(
        std::move(replaced), std::move(prepared));
    QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { held.reset(); });
}

// What a sort's keys depend on: not its way; the count of players only for them.
GridSort KeysOf(GridSort sort) {
    sort.botsApart = sort.botsApart && sort.column == ColumnIndex(GridColumn::Players);
    sort.descending = false;
    return sort;
}

}  // namespace

void ServerGridModel::SetContent(std::vector<GridRow> grid, PreparedRows prepared) {
    if (grid.empty()) {
        grid.emplace_back();
    }
    const std::size_t rows = grid.size() - 1;
    if (prepared.sortKeys.size() != rows || prepared.order.size() != rows) {
        prepared.sort = {};
        prepared.sortKeys.clear();
        prepared.order.clear();
    }
    prepared.sort.botsApart = KeysOf(prepared.sort).botsApart;
    if (prepared.searchTexts.size() != rows) {
        prepared.searchTexts.clear();
    }
    beginResetModel();
    grid_.swap(grid);
    std::swap(prepared_, prepared);  // before the end: the proxy sorts by the keys then
    endResetModel();
    FreeElsewhere(std::move(grid), std::move(prepared));
}

const std::vector<int>& ServerGridModel::RowsInOrder(GridSort sort) const {
    sort.botsApart = KeysOf(sort).botsApart;
    const std::size_t rows = grid_.size() - 1;
    if (prepared_.sort == sort && prepared_.order.size() == rows) {
        return prepared_.order;
    }
    if (KeysOf(prepared_.sort) != KeysOf(sort) || prepared_.sortKeys.size() != rows) {
        prepared_.sortKeys = SortKeys(grid_, sort);
    }
    prepared_.order = ui::RowsInOrder(prepared_.sortKeys, sort.descending);
    prepared_.sort = sort;
    return prepared_.order;
}

const std::vector<QString>& ServerGridModel::SearchTexts() const {
    if (prepared_.searchTexts.size() != grid_.size() - 1) {
        prepared_.searchTexts.clear();
        prepared_.searchTexts.reserve(grid_.size() - 1);
        for (std::size_t r = 1; r < grid_.size(); ++r) {
            prepared_.searchTexts.push_back(SearchText(grid_[r]));
        }
    }
    return prepared_.searchTexts;
}

const GridRow& GridRowOf(const QModelIndex& index) {
    static const GridRow kNoRow{};
    QModelIndex source = index;
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(source.model())) {
        source = proxy->mapToSource(source);
    }
    const auto* grid = qobject_cast<const ServerGridModel*>(source.model());
    return grid != nullptr ? grid->RowAt(source.row()) : kNoRow;
}

const GridRow& ServerGridModel::RowAt(int row) const {
    static const GridRow kNoRow{};
    // The header is content row 0: the view's rows start below it.
    const auto content = static_cast<std::size_t>(row) + 1;
    return row >= 0 && content < grid_.size() ? grid_[content] : kNoRow;
}

int ServerGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(grid_.size()) - 1;
}

int ServerGridModel::columnCount(const QModelIndex& parent) const {
    // The columns past the visible ones carry values for the drawing, the tips
    // and the launch, read from the row: not cells to show, scroll to or read
    // out.
    return parent.isValid() ? 0 : kVisibleColumns;
}

QVariant ServerGridModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) {
        return {};
    }
    // Server texts are bytes as the server sent them; headers are ours, in UTF-8.
    return ShownText::FromCell(RowAt(index.row())[static_cast<std::size_t>(index.column())])
        .Plain();
}

QVariant ServerGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(kGridColumns)) {
        return {};
    }
    return QString::fromStdString(grid_[0][static_cast<std::size_t>(section)]);
}

}  // namespace vistral::ui
