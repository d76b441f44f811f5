#pragma once
// "Tell me when a friend plays": while friends are listed and the tick is on,
// the players of the servers in the shown grid are asked, a bounded search at
// a time (each server at most once a minute), and a friend found on a server
// is told of once there, with the server's row so that a click joins it.

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "query/PlayerSearch.h"
#include "scan/Friends.h"
#include "scan/ServerGrid.h"

namespace vistral::app {

class FriendNews : public QObject {
  public:
    struct Hooks {
        std::function<std::vector<GridRow>()> rows;  // the shown grid's server rows
        std::function<bool()> on;                    // the tick
        // A friend plays on the server of `row`; `player` as the server sent the name.
        std::function<void(const GridRow& row, const std::string& player)> found;
    };
    struct Limits {
        int roundMs = 5000;  // how often servers that are due are looked for
        std::chrono::steady_clock::duration period = std::chrono::minutes(1);
        PlayerSearchLimits search{};  // 16 in flight, 2 s each
    };
    FriendNews(Hooks hooks, Limits limits, QObject* parent = nullptr);
    ~FriendNews() override;

    const std::vector<Friend>& Friends() const { return friends_; }
    void SetFriends(std::vector<Friend> friends);
    // The tick or the friends changed: the rounds start or stop with them.
    void Changed();
    // No more rounds; the search running ends and what it still hands over is dropped.
    void Stop();
    bool Running() const { return timer_.isActive(); }

  private:
    void Round();
    void Answered(unsigned search, const Endpoint& server, std::vector<Player> players);
    void Finished(unsigned search);

    Hooks hooks_;
    Limits limits_;
    std::vector<Friend> friends_;
    FriendLookout lookout_;
    QTimer timer_;
    std::unique_ptr<PlayerSearchSink> sink_;
    std::unique_ptr<PlayerSearch> search_;
    std::unordered_map<std::string, GridRow> asked_;  // by "address:port", of the search running
    unsigned generation_ = 0;
    bool searching_ = false;
};

}  // namespace vistral::app
