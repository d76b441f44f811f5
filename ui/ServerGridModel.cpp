#include "ui/ServerGridModel.h"

#include <QThreadPool>
#include <memory>

#include "query/TextCodec.h"

namespace vistral::ui {
namespace {

// A character takes at most 4 bytes of UTF-8, so this many bytes hold more
// characters than a cell shows, in either reading.
constexpr std::size_t kBytesRead = 4 * static_cast<std::size_t>(kLongestCellText) + 4;

bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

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

QString CellShown(std::string_view bytes) {
    std::string_view head = bytes.substr(0, kBytesRead);
    // A UTF-8 character cut in two would make the head read as Windows-1251.
    for (int back = 0; back < 3 && head.size() < bytes.size() && !head.empty() &&
                       IsContinuation(bytes[head.size()]);
         ++back) {
        head.remove_suffix(1);
    }
    QString text = QString::fromStdString(DisplayUtf8(head));
    qsizetype end = 0;
    for (int shown = 0; shown < kLongestCellText && end < text.size(); ++shown) {
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    }
    if (end == text.size() && head.size() == bytes.size()) {
        return text;
    }
    text.truncate(end);
    return text + QChar(0x2026);
}

void ServerGridModel::SetContent(std::vector<GridRow> grid) {
    if (grid.empty()) {
        grid.emplace_back();
    }
    beginResetModel();
    grid_.swap(grid);
    endResetModel();
    FreeElsewhere(std::move(grid));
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
    return parent.isValid() ? 0 : static_cast<int>(kGridColumns);
}

QVariant ServerGridModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) {
        return {};
    }
    // Server texts are bytes as the server sent them; headers are ours, in UTF-8.
    return CellShown(RowAt(index.row())[static_cast<std::size_t>(index.column())]);
}

QVariant ServerGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(kGridColumns)) {
        return {};
    }
    return QString::fromStdString(grid_[0][static_cast<std::size_t>(section)]);
}

}  // namespace vistral::ui
