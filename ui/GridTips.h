#pragma once
// The tips of the server grids' cells: what a picture under the mouse means,
// and the whole text of a cell too narrow to show it.

#include <QModelIndex>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

#include "scan/ServerGrid.h"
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
    // What the screen reader hears besides the tips: a full server (drawn in
    // red), and a header's sort ("%1, sorted ascending").
    QString fullServer = {};
    QString sortedUp = {};
    QString sortedDown = {};
};

struct GridTip {
    ShownText text;  // empty: no tip
    QRect area;      // the picture or the cell the tip belongs to
};

// The tip at `pos` in the cell `cell` of `index` (a view's index: its row,
// through GridRowOf, carries the hidden columns), whose text is drawn with
// `metrics`.
GridTip GridTipAt(const QModelIndex& index, const QRect& cell, const QPoint& pos,
                  const QFontMetrics& metrics, const GridTipTexts& texts);

// What a cell's pictures and colours tell the eye, in words, for a screen
// reader: the server's kind and lock, its anti-cheat and system, the game, a
// full server. None for a row without a reply, which has no pictures.
QStringList CellWords(const GridRow& row, GridColumn column, bool botsApart,
                      const GridTipTexts& texts);

// Gives the grid's pictures their tips, and its cells and headers their words
// for a screen reader, `texts` asked each time so that a language switch
// shows at once. Without it only the cut cells have tips.
void SetGridTipTexts(QTableView* grid, std::function<GridTipTexts()> texts);

}  // namespace vistral::ui
