#pragma once
// The look of the two server grids (SG and sg2): their colours and font, the
// header, and the cell drawing that adds the pictures and the red player
// count of a full server. The grids show 6 columns; the rows hold more, read
// from the row itself (GridRowOf), which carry what the drawing reads:
//   6 password "1"/"0", 7 os 'w'/'l', 8 type 'd'/'l', 9 game folder,
//   10 engine "1" GoldSrc / "2" Source, 11 secure "1".

#include <QColor>
#include <QString>
#include <QStyledItemDelegate>
#include <functional>

#include "ui/GridTips.h"
#include "ui/RowMarks.h"

class QTableView;

namespace vistral::ui {

QColor GridBackground();        // #E0E2EB
QColor GridHeaderBackground();  // #CCCAD0
QColor FullServerInk();         // #FF0000

// Column 0's left picture: listen or dedicated (type "d"), with or without a password ("1").
int ServerPicture(const QString& serverType, const QString& password);

// Column 1's picture. The engine picks the default and the CSTRIKE variant, the
// game folder a known game, and a deathmatch description wins over both.
int GamePicture(const QString& engine, const QString& gameFolder, const QString& description);

// Column 0's right picture: the penguin for "l", the window for anything else.
int SystemPicture(const QString& os);

// The cell drawing of both grids.
class ServerGridDelegate final : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // A cell's tip: the meaning of the picture under the mouse, or the whole
    // text of a cut cell.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    void SetTipTexts(std::function<GridTipTexts()> texts) { tipTexts_ = std::move(texts); }
    void SetRowMarks(std::function<RowMark(const GridRow&)> marks) { marks_ = std::move(marks); }

  private:
    RowMark MarkOf(const QModelIndex& index) const;

    std::function<GridTipTexts()> tipTexts_;
    std::function<RowMark(const GridRow&)> marks_;
};

// Gives `grid` the server grids' look: colours, font, header and cell drawing.
// `headerLine` is true for SG, whose header cells are framed on all sides; sg2's
// header cells have no bottom bevel.
void InstallServerGridDrawing(QTableView* grid, bool headerLine);

}  // namespace vistral::ui
