#pragma once
// The servers the user waits on: for a free slot, or for the server to answer
// again or to stop answering. Watched by their address cell, fed every
// refreshed grid, and each watch reported once, when its row shows the change;
// the watch ends with the report.

#include <map>
#include <string>
#include <vector>

#include "scan/ServerGrid.h"

namespace vistral {

// A players cell "12 / 16" with fewer players than its maximum.
bool HasFreeSlot(std::string_view players);

// A row of a server that answered: not the "Time out" of a watch-list entry.
bool RowAnswers(const GridRow& row);

// What a watch reports.
enum class ServerChange { SlotFreed, CameUp, WentAway, FriendPlays };

class ServerWatch {
  public:
    // Watches for a free slot on the server with that address cell;
    // `joinAtOnce` asks for the join itself rather than only the news.
    void Watch(const std::string& address, bool joinAtOnce = false);
    void Unwatch(const std::string& address);
    bool Watched(const std::string& address) const;
    bool JoinsAtOnce(const std::string& address) const;

    // Watches for the server to answer when it does not (`answering` false), or
    // to stop when it does.
    void WatchAnswers(const std::string& address, bool answering);
    void UnwatchAnswers(const std::string& address);
    bool WatchesAnswers(const std::string& address) const;

    // A slot held by a bot counts as free: the usual server kicks a bot for a
    // joining player.
    void SetBotsApart(bool botsApart) { botsApart_ = botsApart; }

    // Every watched server's address cell, each once, in order.
    std::vector<std::string> Addresses() const;

    struct News {
        GridRow row;  // the refreshed row that shows the change
        ServerChange change = ServerChange::SlotFreed;
        bool joinAtOnce = false;
        std::string player;  // the friend who plays, as the server sent the name
    };
    // The watched servers among `rows` whose row shows what they are watched
    // for. Rows of servers not watched, and watched servers missing from
    // `rows`, change nothing.
    std::vector<News> Refreshed(const std::vector<GridRow>& rows);

  private:
    std::map<std::string, bool> slots_;    // address cell -> join at once
    std::map<std::string, bool> answers_;  // address cell -> answering when watched
    bool botsApart_ = false;
};

}  // namespace vistral
