#include "ui/GridSortFilter.h"

#include <QHeaderView>
#include <QTableView>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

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

// Separates the cells of a SearchText: a shown text never holds it (control
// characters show as a mark), so no text looked for spans two cells.
constexpr QChar kCellEnd(u'\0');

// The cells of `column` in the data rows, as they sort: the players as shown.
std::vector<std::string_view> SortedCells(const std::vector<GridRow>& content, GridSort sort,
                                          std::vector<std::string>& humans) {
    const auto column = static_cast<GridColumn>(sort.column);
    std::vector<std::string_view> cells;
    cells.reserve(content.size());
    if (column == GridColumn::Players && sort.botsApart) {
        humans.reserve(content.size());
        for (std::size_t r = 1; r < content.size(); ++r) {
            humans.push_back(PlayersShown(content[r], true));
        }
        cells.assign(humans.begin(), humans.end());
        return cells;
    }
    for (std::size_t r = 1; r < content.size(); ++r) {
        cells.emplace_back(Cell(content[r], column));
    }
    return cells;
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

std::vector<std::uint64_t> SortKeys(const std::vector<GridRow>& content, GridSort sort) {
    if (sort.column < 0 || sort.column >= static_cast<int>(kGridColumns)) {
        // No column: every row alike, in the standard order.
        return std::vector<std::uint64_t>(content.empty() ? 0 : content.size() - 1);
    }
    std::vector<std::string> humans;
    const std::vector<std::string_view> cells = SortedCells(content, sort, humans);
    std::vector<std::uint64_t> keys(cells.size());
    const SortKind kind = SortOf(sort.column);
    if (kind == SortKind::Number) {
        // The number is the key: no two cells need comparing.
        for (std::size_t r = 0; r < cells.size(); ++r) {
            const auto number = LeadingNumber(cells[r]);
            keys[r] = number ? *number : kUnknownCell;
        }
        return keys;
    }
    // Addresses and texts: the rank of each cell among them, found by sorting
    // once as CompareCells orders them; equal cells share a rank.
    struct Ranked {
        bool unknown;
        std::uint64_t number;  // an address's four numbers and port
        std::string_view text;
        std::size_t row;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(cells.size());
    for (std::size_t r = 0; r < cells.size(); ++r) {
        if (kind == SortKind::Address) {
            const auto address = AddressKey(cells[r]);
            ranked.push_back({!address, address.value_or(0), cells[r], r});
        } else {
            ranked.push_back({cells[r].empty(), 0, cells[r], r});
        }
    }
    // Host names (unknown addresses) among themselves, and two spellings of
    // one address, in the standard order; empty texts are all alike.
    const auto compare = [](const Ranked& a, const Ranked& b) {
        if (a.unknown != b.unknown) {
            return a.unknown ? 1 : -1;
        }
        if (a.number != b.number) {
            return a.number < b.number ? -1 : 1;
        }
        return StandardCompare(a.text, b.text);
    };
    std::sort(ranked.begin(), ranked.end(),
              [&](const Ranked& a, const Ranked& b) { return compare(a, b) < 0; });
    std::uint64_t rank = 0;
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        rank += i > 0 && compare(ranked[i - 1], ranked[i]) != 0 ? 1 : 0;
        keys[ranked[i].row] = (ranked[i].unknown ? kUnknownCell : 0) | rank;
    }
    return keys;
}

QString FoldedForSearch(const QString& text) {
    // Code point by code point, as a search that ignores case compares them.
    // Folding keeps a character in its plane, so never lengthens the text.
    QString folded(text.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(folded.data());
    qsizetype length = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit < 0x80) {  // most of what servers send: no table needed
            out[length++] = unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit;
            continue;
        }
        char32_t c = unit;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        for (const char16_t part : QChar::fromUcs4(QChar::toCaseFolded(c))) {
            out[length++] = part;
        }
    }
    folded.truncate(length);
    return folded;
}

QString SearchText(const GridRow& row) {
    // A row without an address starts with the end of its first cell: any
    // address shows as some text.
    QString searched;
    for (const GridColumn column :
         {GridColumn::Address, GridColumn::Name, GridColumn::Map, GridColumn::Game}) {
        searched += FoldedForSearch(ShownText::FromCell(Cell(row, column)).Plain());
        searched += kCellEnd;
    }
    return searched;
}

bool SearchFinds(const QString& searched, const QString& folded) {
    // As plain code units: a search of its own would look at each again for
    // each row.
    const auto units = [](const QString& string) {
        const QStringView view(string);
        return std::u16string_view(view.utf16(), static_cast<std::size_t>(view.size()));
    };
    const std::u16string_view in = units(searched);
    const std::u16string_view text = units(folded);
    return text.find(kCellEnd.unicode()) == std::u16string_view::npos &&
           in.find(text) != std::u16string_view::npos;
}

namespace {

// The ticks of `filter`, on a row the text lets through.
bool TicksPass(const GridRow& row, const GridFilter& filter) {
    const std::string& password = Cell(row, GridColumn::Password);
    if (password.empty() || !(filter.hideEmpty || filter.hideFull || filter.hidePassword)) {
        return true;
    }
    const std::string players = PlayersShown(row, filter.countBotsApart);
    const auto count = LeadingNumber(players);
    return !(filter.hideEmpty && count && *count == 0) &&
           !(filter.hideFull && ServerIsFull(players)) &&
           !(filter.hidePassword && WantsPassword(password));
}

}  // namespace

std::vector<int> RowsInOrder(const std::vector<std::uint64_t>& keys, bool descending) {
    std::vector<int> rows(keys.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        rows[r] = static_cast<int>(r);
    }
    // Stable: equal cells keep the standard order, the model's, whichever way
    // the sort goes.
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const std::uint64_t left = keys[static_cast<std::size_t>(a)];
        const std::uint64_t right = keys[static_cast<std::size_t>(b)];
        const bool leftKnown = (left & kUnknownCell) == 0;
        if (leftKnown != ((right & kUnknownCell) == 0)) {
            return leftKnown;  // cells without a value come last either way
        }
        return descending ? left > right : left < right;
    });
    return rows;
}

GridSortFilter::GridSortFilter(QObject* parent) : QAbstractProxyModel(parent) {}

void GridSortFilter::setSourceModel(QAbstractItemModel* source) {
    beginResetModel();
    disconnect(resetting_);
    disconnect(reset_);
    QAbstractProxyModel::setSourceModel(source);
    if (source != nullptr) {
        // The content is replaced whole: the rows shown are made again, in the
        // order it came with, and the chosen filter.
        resetting_ = connect(source, &QAbstractItemModel::modelAboutToBeReset, this,
                             [this] { beginResetModel(); });
        reset_ = connect(source, &QAbstractItemModel::modelReset, this, [this] {
            Rebuild();
            endResetModel();
        });
    }
    Rebuild();
    endResetModel();
}

const ServerGridModel* GridSortFilter::Grid() const {
    return static_cast<const ServerGridModel*>(sourceModel());
}

bool GridSortFilter::RowShows(const ServerGridModel& grid, const std::vector<QString>* searched,
                              int sourceRow) const {
    // The empty row of an empty grid is no server: it always shows. A text
    // alone is judged by the searched texts, without reading the row's cells,
    // which lie apart in memory.
    if (searched != nullptr) {
        const QString& text = (*searched)[static_cast<std::size_t>(sourceRow)];
        if (text.startsWith(kCellEnd)) {
            return true;  // no address: the empty row
        }
        if (!SearchFinds(text, folded_)) {
            return false;
        }
        if (!(filter_.hideEmpty || filter_.hideFull || filter_.hidePassword)) {
            return true;
        }
    }
    const GridRow& row = grid.RowAt(sourceRow);
    return Cell(row, GridColumn::Address).empty() || TicksPass(row, filter_);
}

void GridSortFilter::Rebuild() {
    shown_.clear();
    shownAt_.clear();
    if (Grid() == nullptr) {
        return;
    }
    const int rows = Grid()->rowCount();
    shownAt_.assign(static_cast<std::size_t>(rows), -1);
    shown_.reserve(static_cast<std::size_t>(rows));
    const ServerGridModel& grid = *Grid();
    // The texts searched were made with the rows, not for each key typed.
    const std::vector<QString>* searched = filter_.text.isEmpty() ? nullptr : &grid.SearchTexts();
    const auto take = [&](int row) {
        if (!filtering_ || RowShows(grid, searched, row)) {
            shownAt_[static_cast<std::size_t>(row)] = static_cast<int>(shown_.size());
            shown_.push_back(row);
        }
    };
    if (sort_.column < 0) {
        for (int row = 0; row < rows; ++row) {
            take(row);
        }
        return;
    }
    for (const int row : grid.RowsInOrder(Sort())) {
        take(row);
    }
}

template <typename Change>
void GridSortFilter::Relayout(Change&& change) {
    // Rows alone move, come or go: the columns stay as they are.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList sources;
    sources.reserve(before.size());
    for (const QModelIndex& index : before) {
        sources.push_back(mapToSource(index));
    }
    change();
    Rebuild();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& source : sources) {
        after.push_back(mapFromSource(source));  // invalid for a row hidden now
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void GridSortFilter::SetFilter(const GridFilter& filter) {
    if (filter == filter_) {
        return;
    }
    const bool recount = filter.countBotsApart != filter_.countBotsApart;
    Relayout([&] {
        if (filter.text != filter_.text) {
            folded_ = FoldedForSearch(filter.text);
        }
        filter_ = filter;
        // Counting bots apart alone hides no row.
        filtering_ = filter_ != GridFilter{.text = {}, .countBotsApart = filter_.countBotsApart};
    });
    if (recount && rowCount() > 0) {
        const int players = ColumnIndex(GridColumn::Players);
        emit dataChanged(index(0, players), index(rowCount() - 1, players), {Qt::DisplayRole});
    }
}

void GridSortFilter::sort(int column, Qt::SortOrder order) {
    Relayout([&] {
        sort_.column = column >= 0 && column < columnCount() ? column : -1;
        sort_.descending = sort_.column >= 0 && order == Qt::DescendingOrder;
    });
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

QModelIndex GridSortFilter::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) {
        return {};
    }
    return createIndex(row, column);
}

QModelIndex GridSortFilter::parent(const QModelIndex&) const {
    return {};
}

bool GridSortFilter::hasChildren(const QModelIndex& parent) const {
    return !parent.isValid() && rowCount() > 0;
}

int GridSortFilter::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int GridSortFilter::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || sourceModel() == nullptr ? 0 : sourceModel()->columnCount();
}

QModelIndex GridSortFilter::mapToSource(const QModelIndex& proxyIndex) const {
    if (!proxyIndex.isValid() || proxyIndex.model() != this || proxyIndex.row() >= rowCount()) {
        return {};
    }
    return sourceModel()->index(shown_[static_cast<std::size_t>(proxyIndex.row())],
                                proxyIndex.column());
}

QModelIndex GridSortFilter::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid() || sourceIndex.model() != sourceModel() ||
        static_cast<std::size_t>(sourceIndex.row()) >= shownAt_.size()) {
        return {};
    }
    const int shown = shownAt_[static_cast<std::size_t>(sourceIndex.row())];
    return shown < 0 ? QModelIndex() : index(shown, sourceIndex.column());
}

QVariant GridSortFilter::headerData(int section, Qt::Orientation orientation, int role) const {
    if (sourceModel() == nullptr) {
        return {};
    }
    const bool sorted = orientation == Qt::Horizontal && section == sortColumn() && section >= 0;
    if (orientation == Qt::Vertical) {
        const QModelIndex source = mapToSource(index(section, 0));
        return source.isValid() ? sourceModel()->headerData(source.row(), orientation, role)
                                : QVariant();
    }
    if (role == Qt::AccessibleTextRole) {
        // Heard, not seen: the caption and the way it sorts, in words.
        const QString caption =
            sourceModel()->headerData(section, orientation, Qt::DisplayRole).toString();
        if (!sorted) {
            return caption;
        }
        const GridTipTexts texts = TipTexts();
        const QString& way = sortOrder() == Qt::AscendingOrder ? texts.sortedUp : texts.sortedDown;
        return way.isEmpty() ? caption : way.arg(caption);
    }
    QVariant caption = sourceModel()->headerData(section, orientation, role);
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
    return QAbstractProxyModel::data(index, role);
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
