/*
 * Looks for players by name on the servers the grid rows hook supplies, and turns a choice in the
 * search window back into a row or a player name for the other hooks. Each search carries a
 * generation number, and its callbacks act only while that number is current. A result's number
 * indexes results_ and players_ alike, and results_ leads on to the server's place in servers_ and
 * rows_.
 */
#include "app/PlayerFinder.h"

#include <QLineEdit>

#include "app/DetailsRequest.h"
#include "app/Lang.h"
#include "app/SearchHandOver.h"
#include "query/NameCache.h"
#include "ui/PlayerSearchWindow.h"
#include "ui/ServerGridModel.h"

namespace vistral::app {

PlayerFinder::PlayerFinder(ui::PlayerSearchWindow& window, Hooks hooks, PlayerSearchLimits limits)
    : window_(window), hooks_(std::move(hooks)), limits_(limits) {
    window_.SetHooks({.search = [this](const QString& text) { Search(text); },
                      .join = [this](int result) { Join(result); },
                      .addFriend = [this](int result) { AddFriend(result); },
                      .addToWatchList = [this](int result) { AddToWatchList(result); }});
}

PlayerFinder::~PlayerFinder() {
    Stop();
}

void PlayerFinder::Stop() {
    if (search_) {
        search_->Stop();
    }
    // A callback that arrives after the stop now fails its generation check and leaves the window
    // alone.
    ++generation_;
    finished_ = true;
}

void PlayerFinder::Open() {
    const InterfaceTexts& t = Texts();
    window_.SetTexts(
        {t.sFindColPlayer, t.sColKills, t.sColServerName, t.sColAddress, t.sFindAnswered,
         t.sFindFirstShown.arg(GroupedNumber(static_cast<long long>(limits_.mostPlayers))),
         t.sAddFriend, t.sAddToWatchList});
    window_.show();
    window_.raise();
    window_.activateWindow();
    window_.FindText()->setFocus();
    // Typing replaces the last search.
    window_.FindText()->selectAll();
}

void PlayerFinder::Search(const QString& text) {
    if (search_) {
        search_->Stop();
    }
    // Raised before the lists are emptied, so a late answer to the previous search cannot be
    // matched against the new one's rows.
    ++generation_;
    rows_.clear();
    servers_.clear();
    rowOf_.clear();
    results_.clear();
    players_.clear();
    answered_ = 0;
    finished_ = false;
    // A name not yet looked up is left out rather than waited for.
    for (GridRow& row : hooks_.rows()) {
        const auto server = DetailsServerOf(Cell(row, GridColumn::Address), CachedHostAddress);
        // Only the first row of an address is kept. The place is taken before either push, so
        // servers_ and rows_ stay in step: rows A, B, A give A place 0 and B place 1.
        if (server && rowOf_.emplace(server->Text(), servers_.size()).second) {
            servers_.push_back(*server);
            rows_.push_back(std::move(row));
        }
    }
    window_.Begin(static_cast<int>(servers_.size()));
    // Each callback copies the generation, keeping its own search's number when generation_ moves
    // on.
    sink_ = std::make_unique<SearchHandOver>(
        *this,
        SearchHandOver::Calls{
            .answered =
                [this, search = generation_](const Endpoint& server, std::vector<Player> players) {
                    Answered(search, server, std::move(players));
                },
            .cut = [this, search = generation_] { Cut(search); },
            .finished = [this, search = generation_] { Finished(search); }});
    search_ = std::make_unique<PlayerSearch>(servers_, text.toStdString(), *sink_, limits_);
    if (!search_->Start()) {
        finished_ = true;
    }
}

void PlayerFinder::Answered(unsigned search, const Endpoint& server, std::vector<Player> matching) {
    if (search != generation_) {
        return;
    }
    // Counted even when nobody matches, so the progress covers servers without a hit.
    ++answered_;
    const auto at = rowOf_.find(server.Text());
    if (at == rowOf_.end()) {
        return;
    }
    const GridRow& cells = rows_[at->second];
    for (const Player& player : matching) {
        // The number given is the size before the pushes below: with 5 results held, two matches
        // at place 4 become results 5 and 6, both leading to rows_[4].
        window_.AddResult(static_cast<int>(results_.size()), player.name, player.frags,
                          Cell(cells, GridColumn::Name),
                          ui::ShownText::FromCell(Cell(cells, GridColumn::Address)).Plain());
        results_.push_back(at->second);
        players_.push_back(player.name);
    }
    window_.SetProgress(answered_, static_cast<int>(servers_.size()));
}

void PlayerFinder::Finished(unsigned search) {
    if (search == generation_) {
        finished_ = true;
    }
}

void PlayerFinder::Cut(unsigned search) {
    if (search == generation_) {
        window_.SetCut();
    }
}

void PlayerFinder::Join(int result) {
    if (result >= 0 && static_cast<std::size_t>(result) < results_.size() && hooks_.join) {
        hooks_.join(rows_[results_[static_cast<std::size_t>(result)]]);
    }
}

void PlayerFinder::AddToWatchList(int result) {
    if (result >= 0 && static_cast<std::size_t>(result) < results_.size() &&
        hooks_.addToWatchList) {
        hooks_.addToWatchList(rows_[results_[static_cast<std::size_t>(result)]]);
    }
}

void PlayerFinder::AddFriend(int result) {
    // The name comes straight from players_, since a friend is not tied to a server row.
    if (result >= 0 && static_cast<std::size_t>(result) < players_.size() && hooks_.addFriend) {
        hooks_.addFriend(players_[static_cast<std::size_t>(result)]);
    }
}

}  // namespace vistral::app
