#pragma once
// The content of a server grid (SG or sg2): row 0 of the computed content is
// the header, the rest the data rows. A refresh replaces it whole. Only this
// model knows where the header is: everything else asks it by the view's row.

#include <QAbstractTableModel>
#include <QString>
#include <string_view>
#include <vector>

#include "scan/ServerGrid.h"
#include "ui/ShownText.h"

namespace vistral::ui {

class ServerGridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;

    // `grid` holds the header row first, as the grid contents are computed.
    void SetContent(std::vector<GridRow> grid);
    // The server row shown as the view's row `row`; an empty row past the end.
    const GridRow& RowAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    std::vector<GridRow> grid_{GridRow{}, GridRow{}};  // a header and one empty row
};

// The server row of a view's cell, found through the grid's sort and filter;
// an empty row for a view without a ServerGridModel under it.
const GridRow& GridRowOf(const QModelIndex& index);

}  // namespace vistral::ui
