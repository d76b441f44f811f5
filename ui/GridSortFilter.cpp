#include "ui/GridSortFilter.h"

#include <QHeaderView>
#include <QTableView>
#include <cstdint>
#include <optional>

#include "query/StandardOrder.h"
#include "scan/RowRules.h"
#include "ui/GridColumns.h"
#include "ui/ServerGridModel.h"

namespace vistral::ui {
namespace {

// Digits from `at` as a number; none, or more than fit, give nothing.
std::optional<std::uint32_t> Number(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    std::uint64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 10) {
        value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
        ++at;
    }
    if (at == start || value > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// "a.b.c.d:port" as one number that orders as the four numbers, then the port.
std::optional<std::uint64_t> AddressKey(std::string_view text) {
    std::uint64_t key = 0;
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        const auto n = Number(text, at);
        const char after = part < 3 ? '.' : ':';
        if (!n || *n > 255 || at >= text.size() || text[at] != after) {
            return std::nullopt;
        }
        key = key << 8 | *n;
        ++at;
    }
    const auto port = Number(text, at);
    if (!port || *port > 65535 || at != text.size()) {
        return std::nullopt;
    }
    return key << 16 | *port;
}

// The number a cell starts with, blanks before it allowed: the count of
// "12 / 16", the milliseconds of a ping.
std::optional<std::uint64_t> LeadingNumber(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ') {
        ++at;
    }
    return Number(text, at);
}

template <typename T>
CellOrder Compare(const std::optional<T>& a, const std::optional<T>& b) {
    if (a && b) {
        return {(*a > *b) - (*a < *b), 0};
    }
    return {0, a ? 1 : (b ? -1 : 0)};
}

bool Contains(std::string_view cell, const QString& text) {
    return ShownText::FromCell(cell).Plain().contains(text, Qt::CaseInsensitive);
}

}  // namespace

CellOrder CompareCells(GridColumn column, std::string_view left, std::string_view right) {
    switch (SortOf(ColumnIndex(column))) {
        case SortKind::Address: {
            CellOrder order = Compare(AddressKey(left), AddressKey(right));
            if (order.unknown == 0 && order.compare == 0) {
                order.compare = StandardCompare(left, right);  // two host names
            }
            return order;
        }
        case SortKind::Number:
            return Compare(LeadingNumber(left), LeadingNumber(right));
        case SortKind::Text:
            break;
    }
    if (left.empty() != right.empty()) {
        return {0, left.empty() ? -1 : 1};
    }
    return {StandardCompare(left, right), 0};
}

bool RowPasses(const GridRow& row, const GridFilter& filter) {
    if (Cell(row, GridColumn::Address).empty()) {
        return true;  // the empty row of an empty grid is no server
    }
    if (!filter.text.isEmpty() && !Contains(Cell(row, GridColumn::Address), filter.text) &&
        !Contains(Cell(row, GridColumn::Name), filter.text) &&
        !Contains(Cell(row, GridColumn::Map), filter.text) &&
        !Contains(Cell(row, GridColumn::Game), filter.text)) {
        return false;
    }
    const std::string& password = Cell(row, GridColumn::Password);
    if (password.empty()) {
        return true;
    }
    const std::string players = PlayersShown(row, filter.countBotsApart);
    const auto count = LeadingNumber(players);
    return !(filter.hideEmpty && count && *count == 0) &&
           !(filter.hideFull && ServerIsFull(players)) &&
           !(filter.hidePassword && WantsPassword(password));
}

GridSortFilter::GridSortFilter(QObject* parent) : QSortFilterProxyModel(parent) {
    // Refreshes keep the chosen order and filter.
    setDynamicSortFilter(true);
}

const ServerGridModel* GridSortFilter::Grid() const {
    return static_cast<const ServerGridModel*>(sourceModel());
}

void GridSortFilter::SetFilter(const GridFilter& filter) {
    if (filter == filter_) {
        return;
    }
    const bool recount = filter.countBotsApart != filter_.countBotsApart;
    filter_ = filter;
    // Counting bots apart alone hides no row.
    filtering_ = filter_ != GridFilter{.text = {}, .countBotsApart = filter_.countBotsApart};
    if (recount && rowCount() > 0) {
        const int players = ColumnIndex(GridColumn::Players);
        emit dataChanged(index(0, players), index(rowCount() - 1, players), {Qt::DisplayRole});
        invalidate();  // the rows sorted by players move
        return;
    }
    invalidateRowsFilter();
}

void GridSortFilter::HeaderClicked(int column) {
    if (column != sortColumn()) {
        sort(column, Qt::AscendingOrder);
    } else if (sortOrder() == Qt::AscendingOrder) {
        sort(column, Qt::DescendingOrder);
    } else {
        sort(-1);  // the model's own order
    }
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int GridSortFilter::HiddenRows() const {
    return sourceModel() ? sourceModel()->rowCount() - rowCount() : 0;
}

QVariant GridSortFilter::headerData(int section, Qt::Orientation orientation, int role) const {
    const bool sorted = orientation == Qt::Horizontal && section == sortColumn() && section >= 0;
    if (role == Qt::AccessibleTextRole) {
        // Heard, not seen: the caption and the way it sorts, in words.
        const QString caption =
            QSortFilterProxyModel::headerData(section, orientation, Qt::DisplayRole).toString();
        if (!sorted) {
            return caption;
        }
        const GridTipTexts texts = TipTexts();
        const QString& way = sortOrder() == Qt::AscendingOrder ? texts.sortedUp : texts.sortedDown;
        return way.isEmpty() ? caption : way.arg(caption);
    }
    QVariant caption = QSortFilterProxyModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole && sorted) {
        // The sorted column says so in its caption: the header is drawn as text.
        const QChar arrow(sortOrder() == Qt::AscendingOrder ? 0x25B2 : 0x25BC);
        return caption.toString() + QLatin1Char(' ') + arrow;
    }
    return caption;
}

QVariant GridSortFilter::data(const QModelIndex& index, int role) const {
    if (role == Qt::AccessibleTextRole || role == Qt::AccessibleDescriptionRole) {
        // What the pictures and colours tell the eye, said after the text.
        const QStringList words =
            CellWords(Grid()->RowAt(mapToSource(index).row()),
                      static_cast<GridColumn>(index.column()), filter_.countBotsApart, TipTexts());
        if (role == Qt::AccessibleDescriptionRole) {
            return words.join(QStringLiteral("; "));
        }
        return (QStringList{data(index, Qt::DisplayRole).toString()} + words)
            .join(QStringLiteral(", "));
    }
    if (filter_.countBotsApart && role == Qt::DisplayRole &&
        index.column() == ColumnIndex(GridColumn::Players)) {
        // Digits and " / " only, or the cell as the model shows it.
        return ShownText::FromCell(PlayersShown(Grid()->RowAt(mapToSource(index).row()), true))
            .Plain();
    }
    return QSortFilterProxyModel::data(index, role);
}

bool GridSortFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const auto column = static_cast<GridColumn>(left.column());
    const GridRow& leftRow = Grid()->RowAt(left.row());
    const GridRow& rightRow = Grid()->RowAt(right.row());
    // The players sort as they show.
    const CellOrder order =
        column == GridColumn::Players && filter_.countBotsApart
            ? CompareCells(column, PlayersShown(leftRow, true), PlayersShown(rightRow, true))
            : CompareCells(column, Cell(leftRow, column), Cell(rightRow, column));
    if (order.unknown != 0) {
        // Cells without a value come last either way; descending asks the other way round.
        const bool leftKnown = order.unknown > 0;
        return sortOrder() == Qt::AscendingOrder ? leftKnown : !leftKnown;
    }
    if (order.compare == 0) {
        // Equal cells keep the standard order, the model's, whichever way the
        // sort goes and however the rows came back (a filter let through again
        // puts rows in by search, which keeps no order among equals).
        return sortOrder() == Qt::AscendingOrder ? left.row() < right.row()
                                                 : left.row() > right.row();
    }
    return order.compare < 0;
}

bool GridSortFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (!filtering_) {
        return true;
    }
    return RowPasses(Grid()->RowAt(sourceRow), filter_);
}

GridSortFilter* InstallGridSortFilter(QTableView* grid) {
    auto* proxy = new GridSortFilter(grid);
    proxy->setSourceModel(grid->model());
    grid->setModel(proxy);
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionsClickable(true);
    QObject::connect(header, &QHeaderView::sectionClicked, proxy, &GridSortFilter::HeaderClicked);
    return proxy;
}

GridSortFilter* SortFilterOf(const QTableView& grid) {
    return qobject_cast<GridSortFilter*>(grid.model());
}

}  // namespace vistral::ui
