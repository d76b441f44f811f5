#pragma once
// Sorting and filtering of a server grid: a proxy between the grid's model and
// its view. With no sort column the rows keep the model's own order, the
// standard one; with nothing to filter every row shows.

#include <QAbstractProxyModel>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scan/ServerGrid.h"
#include "ui/GridTips.h"
#include "ui/PreparedRows.h"

class QTableView;

namespace vistral::ui {

class ServerGridModel;

// Which rows show, and how their players count. A row without a reply (no
// password flag: a watch-list entry that timed out, the empty row) is kept by
// the three ticks, which need a reply.
struct GridFilter {
    QString text;  // in the address, name, map or game, ignoring case
    bool hideEmpty = false;
    bool hideFull = false;
    bool hidePassword = false;
    // Bots are told apart where the reply counted them: the players cell shows
    // the humans, by which the rows sort, and a server of bots alone is empty.
    bool countBotsApart = false;
    bool operator==(const GridFilter&) const = default;
};

// How two cells of `column` compare, by its sort kind (ui/GridColumns.h):
// addresses by their four numbers and port, players by count, ping by value,
// other texts in the standard order. A cell without such a value (a host name,
// "Time out", an empty cell) is `unknown`.
struct CellOrder {
    int compare = 0;  // <0, 0, >0 among cells both known or both unknown
    int unknown = 0;  // -1 only the left, 1 only the right is unknown
};
CellOrder CompareCells(GridColumn column, std::string_view left, std::string_view right);

// The order of the cells of `sort.column` in the data rows of `content` (the
// header row first) as one integer each: keys compare as CompareCells compares
// their cells, a cell without a value having kUnknownCell set. Equal cells
// have equal keys. The players count the humans with `sort.botsApart`.
inline constexpr std::uint64_t kUnknownCell = std::uint64_t{1} << 63;
std::vector<std::uint64_t> SortKeys(const std::vector<GridRow>& content, GridSort sort);

// What the filter's text is looked for in: the address, name, map and game as
// the grid shows them, case-folded, apart.
QString SearchText(const GridRow& row);
// `text` case-folded as the filter compares it.
QString FoldedForSearch(const QString& text);
// Whether a row whose SearchText is `searched` holds `folded` (FoldedForSearch)
// in one of its cells.
bool SearchFinds(const QString& searched, const QString& folded);

// The model's rows in the order a grid sorted by `keys` (SortKeys) shows
// them, top to bottom: up or down, the cells without a value last either way,
// equal cells in the model's order, the standard one.
std::vector<int> RowsInOrder(const std::vector<std::uint64_t>& keys, bool descending);

// Sorts and filters the rows by lists alone: the order comes made with the
// content (ServerGridModel::RowsInOrder), so a refresh of a sorted grid
// compares no rows here; a filter looks at each row once.
class GridSortFilter final : public QAbstractProxyModel {
    Q_OBJECT
  public:
    explicit GridSortFilter(QObject* parent = nullptr);

    // A ServerGridModel, which only ever replaces its content whole.
    void setSourceModel(QAbstractItemModel* source) override;

    void SetFilter(const GridFilter& filter);
    const GridFilter& Filter() const { return filter_; }
    // A click on a column's header: ascending, then descending, then the
    // standard order again. Another column starts ascending.
    void HeaderClicked(int column);
    // Sorts by `column`; -1: the model's own order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return sort_.column; }
    Qt::SortOrder sortOrder() const {
        return sort_.descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
    // The sort in force, which a refresh prepares the rows for.
    GridSort Sort() const { return {sort_.column, filter_.countBotsApart, sort_.descending}; }
    // The model's rows the filter keeps out of sight.
    int HiddenRows() const;
    // The address of the selected server while the filter hides it: no row
    // is selected then, and the server is selected again once it shows.
    const std::string& HiddenSelection() const { return hiddenSelection_; }
    void SetHiddenSelection(std::string address) { hiddenSelection_ = std::move(address); }

    // The words a screen reader says besides the texts shown.
    void SetTipTexts(std::function<GridTipTexts()> texts) { tipTexts_ = std::move(texts); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    const ServerGridModel* Grid() const;
    // Whether the filter lets the row show; `searched` its SearchTexts, none
    // without a text to look for.
    bool RowShows(const ServerGridModel& grid, const std::vector<QString>* searched,
                  int sourceRow) const;
    // shown_ and shownAt_ again, from the model's order and the filter.
    void Rebuild();
    // Changes the rows shown by `change`, as one change of layout: the
    // selection and the other kept indexes follow their rows, or are dropped
    // with the rows hidden.
    template <typename Change>
    void Relayout(Change&& change);

    GridTipTexts TipTexts() const { return tipTexts_ ? tipTexts_() : GridTipTexts{}; }

    GridSort sort_;  // the column and way; the count of players is the filter's
    GridFilter filter_;
    QString folded_;  // the filter's text, FoldedForSearch
    std::function<GridTipTexts()> tipTexts_;
    std::string hiddenSelection_;
    bool filtering_ = false;    // a refresh asks every row: no filter lets them all pass at once
    std::vector<int> shown_;    // the model's row of each row shown
    std::vector<int> shownAt_;  // where each of the model's rows shows; -1 hidden
    QMetaObject::Connection resetting_;
    QMetaObject::Connection reset_;
};

// Puts a GridSortFilter between `grid` and its ServerGridModel, and header
// clicks to it. Call it before anything takes the grid's selection model.
GridSortFilter* InstallGridSortFilter(QTableView* grid);

// The grid's GridSortFilter; null when it has none.
GridSortFilter* SortFilterOf(const QTableView& grid);

}  // namespace vistral::ui
