/*
 * Gives a server grid its keyboard shortcuts and turns a row into clipboard text. InstallGridKeys
 * binds the actions it is given and adds one of its own, which opens the row menu at the place
 * RowMenuPoint finds. CopyRow puts on the clipboard what ClipboardText makes of a row.
 */
#include "app/GridKeys.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QMenu>
#include <QTableView>

#include "ui/ShownText.h"

namespace vistral::app {

void InstallGridKeys(QTableView& grid, const GridKeys& keys) {
    const std::pair<QAction*, QList<QKeySequence>> bindings[]{
        {keys.join, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}},
        {keys.info, {QKeySequence(Qt::CTRL | Qt::Key_I), QKeySequence(Qt::ALT | Qt::Key_Return)}},
        {keys.copyAddress, {QKeySequence(QKeySequence::Copy)}},
        {keys.copyConnect, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}},
        {keys.remove, {QKeySequence(QKeySequence::Delete)}},
    };
    for (const auto& [action, sequences] : bindings) {
        if (action == nullptr) {
            continue;
        }
        action->setShortcuts(sequences);
        // Only where the grid has the focus: a dialog's field keeps its own
        // Ctrl+C and Delete.
        action->setShortcutContext(Qt::WidgetShortcut);
        // A widget shortcut works only on widgets that hold the action, so without this the keys
        // would do nothing in the grid.
        grid.addAction(action);
    }
    if (keys.menu != nullptr) {
        // The grid is both the action's parent and the connection's context, so the lambda's
        // reference to it cannot be used after the grid is gone.
        auto* open = new QAction(&grid);
        open->setShortcuts({QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
        open->setShortcutContext(Qt::WidgetShortcut);
        grid.addAction(open);
        QObject::connect(open, &QAction::triggered, &grid, [&grid, menu = keys.menu] {
            menu->popup(grid.viewport()->mapToGlobal(RowMenuPoint(grid)));
        });
    }
}

QPoint RowMenuPoint(const QTableView& grid) {
    const QItemSelectionModel* selection = grid.selectionModel();
    if (selection != nullptr && selection->hasSelection()) {
        const QRect row =
            grid.visualRect(selection->selectedIndexes().constFirst().siblingAtColumn(0));
        // A selected row scrolled out of view would place the menu away from the grid; the
        // viewport's top left corner is used then, as with no selection.
        if (row.isValid() && grid.viewport()->rect().intersects(row)) {
            return QPoint(0, row.bottom());
        }
    }
    return QPoint(0, 0);
}

QString ClipboardText(const GridRow& row, RowCopy what) {
    const QString address = ui::ShownText::FromServer(Cell(row, GridColumn::Address)).Plain();
    if (address.isEmpty()) {
        return {};
    }
    return what == RowCopy::Address ? address : QStringLiteral("connect ") + address;
}

void CopyRow(const GridRow& row, RowCopy what) {
    const QString text = ClipboardText(row, what);
    // A row without an address leaves the clipboard's present content alone.
    if (!text.isEmpty()) {
        QGuiApplication::clipboard()->setText(text);
    }
}

}  // namespace vistral::app
