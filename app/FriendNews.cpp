/*
 * Asks the servers of the shown grid for their players in rounds and reports the friends among
 * them. Changed starts the timer that calls Round; Round picks the servers that are due, keeps
 * their rows in asked_ and starts a PlayerSearch, whose results come back through SearchHandOver
 * to Answered and Finished. Each search carries the value generation_ had at its start, so
 * callbacks of one since stopped or replaced are dropped.
 */
#include "app/FriendNews.h"

#include "app/DetailsRequest.h"
#include "app/SearchHandOver.h"
#include "query/NameCache.h"

namespace vistral::app {

FriendNews::FriendNews(Hooks hooks, Limits limits, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)), limits_(limits), lookout_(limits.period) {
    timer_.setInterval(limits_.roundMs);
    connect(&timer_, &QTimer::timeout, this, &FriendNews::Round);
}

FriendNews::~FriendNews() {
    Stop();
}

void FriendNews::Stop() {
    timer_.stop();
    if (search_) {
        search_->Stop();
    }
    // A call already handed over by the stopped search now fails the comparison in Answered and
    // Finished.
    ++generation_;
    // Cleared here because the stopped search's Finished no longer counts; left true, it would
    // make each later Round return at once.
    searching_ = false;
}

void FriendNews::SetFriends(std::vector<Friend> friends) {
    friends_ = std::move(friends);
    Changed();
}

void FriendNews::Changed() {
    const bool wanted = !friends_.empty() && hooks_.on();
    if (wanted && !timer_.isActive()) {
        timer_.start();
        // The timer first fires after a full interval, so the first round is run by hand.
        Round();
    } else if (!wanted && timer_.isActive()) {
        Stop();
    }
}

void FriendNews::Round() {
    if (searching_) {
        return;  // one search at a time
    }
    std::vector<GridRow> rows = hooks_.rows();
    std::vector<std::string> shown;
    std::unordered_map<std::string, GridRow> rowOf;
    std::vector<Endpoint> servers;
    // A name not yet looked up is left out rather than waited for.
    for (GridRow& row : rows) {
        const auto server = DetailsServerOf(Cell(row, GridColumn::Address), CachedHostAddress);
        // Rows that lead to the same endpoint are asked about once: emplace refuses the second,
        // and the first row is the one reported.
        if (server && rowOf.emplace(server->Text(), std::move(row)).second) {
            shown.push_back(server->Text());
        }
    }
    const auto now = std::chrono::steady_clock::now();
    lookout_.Forget(shown, now);
    asked_.clear();
    for (const std::string& address : lookout_.Due(shown, now, shown.size())) {
        servers.push_back(
            *DetailsServerOf(Cell(rowOf.at(address), GridColumn::Address), CachedHostAddress));
        // The row is moved only after its address was read for the line above; Answered later
        // finds it under the same text.
        asked_.emplace(address, std::move(rowOf.at(address)));
    }
    if (servers.empty()) {
        return;
    }
    ++generation_;
    sink_ = std::make_unique<SearchHandOver>(
        *this,
        SearchHandOver::Calls{
            .answered =
                [this, search = generation_](const Endpoint& server, std::vector<Player> players) {
                    Answered(search, server, std::move(players));
                },
            .finished = [this, search = generation_] { Finished(search); }});
    // Every player is handed on (an empty text matches each name); the
    // friends are looked for here.
    search_ =
        std::make_unique<PlayerSearch>(std::move(servers), std::string(), *sink_, limits_.search);
    searching_ = search_->Start();
}

void FriendNews::Answered(unsigned search, const Endpoint& server, std::vector<Player> players) {
    if (search != generation_) {
        return;
    }
    const auto row = asked_.find(server.Text());
    if (row == asked_.end()) {
        return;
    }
    std::vector<std::string> names;
    names.reserve(players.size());
    for (Player& player : players) {
        names.push_back(std::move(player.name));
    }
    for (const auto& [f, player] : lookout_.Answered(server.Text(), names, friends_)) {
        hooks_.found(row->second, player);
    }
}

void FriendNews::Finished(unsigned search) {
    if (search == generation_) {
        searching_ = false;
    }
}

}  // namespace vistral::app
