#include "ui/ServerGridModel.h"

#include "query/TextCodec.h"

namespace vistral::ui {
namespace {

// Server texts are bytes as the server sent them; headers are ours, in UTF-8.
QString Shown(const std::string& bytes) {
    return QString::fromStdString(DisplayUtf8(bytes));
}

}  // namespace

void ServerGridModel::SetContent(std::vector<GridRow> grid) {
    if (grid.empty()) {
        grid.emplace_back();
    }
    beginResetModel();
    grid_ = std::move(grid);
    endResetModel();
}

int ServerGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(grid_.size()) - 1;
}

int ServerGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kGridColumns);
}

QVariant ServerGridModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) {
        return {};
    }
    return Shown(
        grid_[static_cast<std::size_t>(index.row()) + 1][static_cast<std::size_t>(index.column())]);
}

QVariant ServerGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(kGridColumns)) {
        return {};
    }
    return QString::fromStdString(grid_[0][static_cast<std::size_t>(section)]);
}

}  // namespace vistral::ui
