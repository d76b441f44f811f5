#pragma once
// The player search of the main window: the servers of the visible grid are
// asked for their players, the players found are shown as their servers
// answer (as many as the search keeps), and a result is joined as its
// server's grid row would be.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "query/PlayerSearch.h"
#include "scan/ServerGrid.h"

namespace vistral::ui {
class PlayerSearchWindow;
}

namespace vistral::app {

class PlayerFinder : public QObject {
  public:
    struct Hooks {
        std::function<std::vector<GridRow>()> rows;  // the visible grid's server rows
        std::function<void(const GridRow&)> join;    // the grid's launch
        // A result's player to the friends, the name as the server sent it.
        std::function<void(const std::string& player)> addFriend = nullptr;
        // A result's server to the watch list.
        std::function<void(const GridRow&)> addToWatchList = nullptr;
    };
    PlayerFinder(ui::PlayerSearchWindow& window, Hooks hooks, PlayerSearchLimits limits = {});
    ~PlayerFinder() override;

    // Shows the window in front, its text ready for typing; the texts of the
    // language in force.
    void Open();
    // Ends a running search and starts one for `text` over the grid's servers
    // as they are now.
    void Search(const QString& text);
    // Joins the server of result number `result`.
    void Join(int result);
    void AddFriend(int result);
    void AddToWatchList(int result);
    // Ends the search running, if any; what it still hands over is dropped.
    void Stop();

    bool Running() const { return search_ && !finished_; }
    int Results() const { return static_cast<int>(results_.size()); }

  private:
    void Answered(unsigned search, const Endpoint& server, std::vector<Player> matching);
    void Finished(unsigned search);
    void Cut(unsigned search);

    ui::PlayerSearchWindow& window_;
    Hooks hooks_;
    PlayerSearchLimits limits_;
    std::vector<GridRow> rows_;  // of the servers asked, in the order asked
    std::vector<Endpoint> servers_;
    std::unordered_map<std::string, std::size_t> rowOf_;  // by "address:port"
    std::vector<std::size_t> results_;                    // each result's row
    std::vector<std::string> players_;                    // each result's player
    int answered_ = 0;
    bool finished_ = false;
    unsigned generation_ = 0;  // what an older search still hands over is dropped
    std::unique_ptr<PlayerSearchSink> sink_;
    std::unique_ptr<PlayerSearch> search_;
};

}  // namespace vistral::app
