#include "app/GridKeys.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QTableView>

#include "ui/ShownText.h"

namespace vistral::app {

void InstallGridKeys(QTableView& grid, const GridKeys& keys) {
    const std::pair<QAction*, QList<QKeySequence>> bindings[]{
        {keys.join, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}},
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
        grid.addAction(action);
    }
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
    if (!text.isEmpty()) {
        QGuiApplication::clipboard()->setText(text);
    }
}

}  // namespace vistral::app
