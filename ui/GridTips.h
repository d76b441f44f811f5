#pragma once
// The tips of the server grids' cells: what a picture under the mouse means,
// and the whole text of a cell too narrow to show it.

#include <QModelIndex>
#include <QRect>
#include <QString>
#include <functional>

#include "ui/ShownText.h"

class QFontMetrics;
class QPoint;
class QTableView;

namespace vistral::ui {

// What the pictures' tips say, in the language in force.
struct GridTipTexts {
    QString listenServer;
    QString dedicatedServer;
    QString password;  // added to the server's tip when it is locked
    QString secure;
    QString linuxServer;
    QString windowsServer;
    QString otherGoldSrcGame;
    QString otherSourceGame;
    QString deathmatch;
    // The players cell's tip while bots are counted apart: %1 players, %2 bots.
    QString playersWithBots = {};
};

struct GridTip {
    ShownText text;  // empty: no tip
    QRect area;      // the picture or the cell the tip belongs to
};

// The tip at `pos` in the cell `cell` of `index` (a view's index: its siblings
// carry the row's hidden columns), whose text is drawn with `metrics`.
GridTip GridTipAt(const QModelIndex& index, const QRect& cell, const QPoint& pos,
                  const QFontMetrics& metrics, const GridTipTexts& texts);

// Gives the grid's pictures their tips, `texts` asked at each tip so that a
// language switch shows at once. Without it only the cut cells have tips.
void SetGridTipTexts(QTableView* grid, std::function<GridTipTexts()> texts);

}  // namespace vistral::ui
