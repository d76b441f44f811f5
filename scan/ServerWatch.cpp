/*
 * Keeps two independent sets of watches, one for free slots and one for a change between answering
 * and not answering, both keyed by the address cell. Refreshed compares the rows of a grid with
 * them, turns each match into a piece of news and ends that watch. To hear of a later change, the
 * caller has to watch the address again.
 */
#include "scan/ServerWatch.h"

#include <algorithm>

#include "scan/RowRules.h"
#include "scan/WholeNumber.h"

namespace vistral {

bool HasFreeSlot(std::string_view players) {
    const std::size_t slash = players.find('/');
    if (slash == std::string_view::npos) {
        return false;  // "Time out" and other cells that hold no count
    }
    const auto count = WholeNumber(players.substr(0, slash));
    const auto maximum = WholeNumber(players.substr(slash + 1));
    return count && maximum && *count < *maximum;
}

bool RowAnswers(const GridRow& row) {
    // Any other text counts as an answer, an empty ping cell included.
    return Cell(row, GridColumn::Ping) != kTimeOut;
}

void ServerWatch::Watch(const std::string& address, bool joinAtOnce) {
    // Watching an address again replaces its join flag.
    slots_[address] = joinAtOnce;
}

void ServerWatch::Unwatch(const std::string& address) {
    slots_.erase(address);
}

bool ServerWatch::Watched(const std::string& address) const {
    return slots_.count(address) != 0;
}

bool ServerWatch::JoinsAtOnce(const std::string& address) const {
    const auto found = slots_.find(address);
    return found != slots_.end() && found->second;
}

void ServerWatch::WatchAnswers(const std::string& address, bool answering) {
    // The state given here is what later rows are compared with; the news comes when a row differs
    // from it.
    answers_[address] = answering;
}

void ServerWatch::UnwatchAnswers(const std::string& address) {
    answers_.erase(address);
}

bool ServerWatch::WatchesAnswers(const std::string& address) const {
    return answers_.count(address) != 0;
}

std::vector<std::string> ServerWatch::Addresses() const {
    std::vector<std::string> addresses;
    addresses.reserve(slots_.size() + answers_.size());
    for (const auto& [address, join] : slots_) {
        addresses.push_back(address);
    }
    for (const auto& [address, answering] : answers_) {
        if (slots_.count(address) == 0) {
            addresses.push_back(address);
        }
    }
    // The addresses from answers_ were appended behind the sorted ones from slots_: slots {b} and
    // answers {a, b} give b, a before this sort.
    std::sort(addresses.begin(), addresses.end());
    return addresses;
}

std::vector<ServerWatch::News> ServerWatch::Refreshed(const std::vector<GridRow>& rows) {
    std::vector<News> news;
    for (const GridRow& row : rows) {
        const std::string& address = Cell(row, GridColumn::Address);
        if (const auto slot = slots_.find(address);
            slot != slots_.end() &&
            (botsApart_ ? HasRoom(row, true) : HasFreeSlot(Cell(row, GridColumn::Players)))) {
            news.push_back({row, ServerChange::SlotFreed, slot->second, {}});
            // The join flag is copied into the news before the erase ends the iterator. A second
            // row with this address then finds no slot watch.
            slots_.erase(slot);
        }
        // Tested apart from the slot watch, so one row can give two pieces of news, the free slot
        // first.
        if (const auto answer = answers_.find(address);
            answer != answers_.end() && RowAnswers(row) != answer->second) {
            news.push_back(
                {row, answer->second ? ServerChange::WentAway : ServerChange::CameUp, false, {}});
            answers_.erase(answer);
        }
    }
    return news;
}

}  // namespace vistral
