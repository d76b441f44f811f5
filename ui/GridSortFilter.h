#pragma once
// Sorting and filtering of a server grid: a proxy between the grid's model and
// its view. With no sort column the rows keep the model's own order, the
// standard one; with nothing to filter every row shows.

#include <QSortFilterProxyModel>
#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "scan/ServerGrid.h"
#include "ui/GridTips.h"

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

// Whether `filter` lets the row show.
bool RowPasses(const GridRow& row, const GridFilter& filter);

class GridSortFilter final : public QSortFilterProxyModel {
    Q_OBJECT
  public:
    explicit GridSortFilter(QObject* parent = nullptr);

    void SetFilter(const GridFilter& filter);
    const GridFilter& Filter() const { return filter_; }
    // A click on a column's header: ascending, then descending, then the
    // standard order again. Another column starts ascending.
    void HeaderClicked(int column);
    // The model's rows the filter keeps out of sight.
    int HiddenRows() const;
    // The address of the selected server while the filter hides it: no row
    // is selected then, and the server is selected again once it shows.
    const std::string& HiddenSelection() const { return hiddenSelection_; }
    void SetHiddenSelection(std::string address) { hiddenSelection_ = std::move(address); }

    // The words a screen reader says besides the texts shown.
    void SetTipTexts(std::function<GridTipTexts()> texts) { tipTexts_ = std::move(texts); }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    const ServerGridModel* Grid() const;

    GridTipTexts TipTexts() const { return tipTexts_ ? tipTexts_() : GridTipTexts{}; }

    GridFilter filter_;
    std::function<GridTipTexts()> tipTexts_;
    std::string hiddenSelection_;
    bool filtering_ = false;  // a refresh asks every row: no filter lets them all pass at once
};

// Puts a GridSortFilter between `grid` and its ServerGridModel, and header
// clicks to it. Call it before anything takes the grid's selection model.
GridSortFilter* InstallGridSortFilter(QTableView* grid);

// The grid's GridSortFilter; null when it has none.
GridSortFilter* SortFilterOf(const QTableView& grid);

}  // namespace vistral::ui
