#pragma once
// The content of a server grid (SG or sg2): row 0 of the computed content is
// the header, the rest the data rows. A refresh replaces it whole. Only this
// model knows where the header is: everything else asks it by the view's row.

#include <QAbstractTableModel>
#include <QString>
#include <string_view>
#include <vector>

#include "scan/ServerGrid.h"
#include "ui/PreparedRows.h"
#include "ui/ShownText.h"

namespace vistral::ui {

class ServerGridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;

    // `grid` holds the header row first, as the grid contents are computed;
    // `prepared` what the refresh worked out of its rows (PrepareRows).
    void SetContent(std::vector<GridRow> grid, PreparedRows prepared = {});
    // The rows in the order `sort` shows them (RowsInOrder): as the refresh
    // prepared them, else put in order once for this content (after a header
    // click, a change of counting, a refresh made for another sort).
    const std::vector<int>& RowsInOrder(GridSort sort) const;
    // The texts the filter searches, one per row (SearchText): those the
    // refresh prepared, else made once for this content.
    const std::vector<QString>& SearchTexts() const;
    // The server row shown as the view's row `row`; an empty row past the end.
    const GridRow& RowAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    std::vector<GridRow> grid_{GridRow{}, GridRow{}};  // a header and one empty row
    // Worked out of grid_, and kept as long as it is.
    mutable PreparedRows prepared_;
};

// The server row of a view's cell, found through the grid's sort and filter;
// an empty row for a view without a ServerGridModel under it.
const GridRow& GridRowOf(const QModelIndex& index);

}  // namespace vistral::ui
