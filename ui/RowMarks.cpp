/*
 * Supplies the fixed row tints and passes a grid's mark callback on to its delegate.
 */
#include "ui/RowMarks.h"

#include <QTableView>

#include "ui/GridDrawing.h"

namespace vistral::ui {

QColor WatchedTint() {
    return QColor(0xF4, 0xE7, 0xB0);
}

QColor NewsTint() {
    return QColor(0xB8, 0xE6, 0xB8);
}

void SetRowMarks(QTableView* grid, std::function<RowMark(const GridRow&)> marks) {
    // A grid with another kind of delegate is left as it was.
    if (auto* delegate = qobject_cast<ServerGridDelegate*>(grid->itemDelegate())) {
        delegate->SetRowMarks(std::move(marks));
    }
}

}  // namespace vistral::ui
