#pragma once
// A "Recent servers" submenu: the servers joined, newest first, each as
// "name — host:port" (a click joins it), then a submenu that adds one to the
// watch list and "Clear history". Filled each time it opens, in the language
// in force; hidden while the history is empty, so a fresh start looks as ever.

#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "scan/JoinHistory.h"

class QMenu;

namespace vistral::app {

class RecentMenu : public QObject {
  public:
    struct Hooks {
        std::function<const std::vector<JoinedServer>&()> history;
        std::function<void(const std::string& address)> join;
        std::function<void(const std::string& address)> addToWatchList;
        std::function<void()> clear;
        std::function<bool()> allowed = [] { return true; };  // where it may show at all
    };
    RecentMenu(QMenu& menu, Hooks hooks);

    // The history, or where the menu may show, changed.
    void Update();
    QMenu& Menu() const { return menu_; }

  private:
    void Fill();

    QMenu& menu_;
    Hooks hooks_;
    QMenu* watch_ = nullptr;  // the add-to-watch-list submenu of the last filling
};

}  // namespace vistral::app
