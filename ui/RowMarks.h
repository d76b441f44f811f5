#pragma once
// The marks a server grid puts on the rows of watched servers: a tint of the
// whole row, and a tip that says what it means where no other tip is.

#include <QColor>
#include <QString>
#include <functional>

#include "scan/ServerGrid.h"

class QTableView;

namespace vistral::ui {

struct RowMark {
    enum class Kind { None, Watched, News };
    Kind kind = Kind::None;
    QString tip;  // the program's own text
};

QColor WatchedTint();  // a watch is set
QColor NewsTint();     // its news came and the user has not looked yet

// Gives `grid`'s rows their marks, asked of `marks` as each cell is drawn.
void SetRowMarks(QTableView* grid, std::function<RowMark(const GridRow&)> marks);

}  // namespace vistral::ui
