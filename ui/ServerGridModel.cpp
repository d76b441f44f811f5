#include "ui/ServerGridModel.h"

#include <QAbstractProxyModel>
#include <QThreadPool>
#include <memory>

#include "ui/GridColumns.h"

namespace vistral::ui {
namespace {

// Freeing the cells of ten thousand rows takes the window thread longer than
// drawing the grid, so a pool thread frees the content a refresh replaced. A
// small grid is freed at once: waking a thread for it would cost more.
constexpr std::size_t kRowsFreedHere = 1000;

void FreeElsewhere(std::vector<GridRow> replaced) {
    if (replaced.size() <= kRowsFreedHere) {
        return;
    }
    // The task holds the only reference, so the last one goes on the pool thread.
    auto held = std::make_shared<std::vector<GridRow>>(std::move(replaced));
    QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { held.reset(); });
}

}  // namespace

void ServerGridModel::SetContent(std::vector<GridRow> grid) {
    if (grid.empty()) {
        grid.emplace_back();
    }
    beginResetModel();
    grid_.swap(grid);
    endResetModel();
    FreeElsewhere(std::move(grid));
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
