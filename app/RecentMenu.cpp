/*
 * Rebuilds a submenu from the join history whenever it is about to show, and routes each click to
 * a hook. Fill makes the entries; Update only decides whether the submenu's own entry is visible,
 * so the owner has to call it when the history or the permission changes.
 */
#include "app/RecentMenu.h"

#include <QAction>
#include <QMenu>

#include "app/Lang.h"
#include "ui/ShownText.h"

namespace vistral::app {

RecentMenu::RecentMenu(QMenu& menu, Hooks hooks)
    : QObject(&menu), menu_(menu), hooks_(std::move(hooks)) {
    connect(&menu_, &QMenu::aboutToShow, this, &RecentMenu::Fill);
    Update();
}

void RecentMenu::Update() {
    menu_.menuAction()->setVisible(!hooks_.history().empty() && hooks_.allowed());
}

void RecentMenu::Fill() {
    menu_.clear();
    // clear() does not delete this submenu, which is a child of menu_, so without the delete each
    // opening would leave one more behind. Before the first filling it is null.
    delete watch_;
    const InterfaceTexts& t = Texts();
    auto* watch = watch_ = new QMenu(t.sAddToWatchList, &menu_);
    watch->setObjectName(QStringLiteral("RecentWatch"));
    for (const JoinedServer& server : hooks_.history()) {
        // The name and the address come from hosts: shown as text, never as a key's mark.
        const QString text = ui::ShownText::Fill(QStringLiteral("%1 — %2"),
                                                 {ui::ShownText::FromServer(server.name),
                                                  ui::ShownText::FromCell(server.address)})
                                 .MenuText();
        // The address is captured by value, as the history may have changed by the time of the
        // click.
        connect(menu_.addAction(text), &QAction::triggered, this,
                [this, address = server.address] { hooks_.join(address); });
        connect(watch->addAction(text), &QAction::triggered, this,
                [this, address = server.address] { hooks_.addToWatchList(address); });
    }
    menu_.addSeparator();
    menu_.addMenu(watch);
    QAction* clear = menu_.addAction(t.sClearHistory);
    clear->setObjectName(QStringLiteral("ClearHistory"));
    connect(clear, &QAction::triggered, this, [this] { hooks_.clear(); });
}

}  // namespace vistral::app
