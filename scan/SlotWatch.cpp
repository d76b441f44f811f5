/*
 * Holds the addresses waiting for a free slot and matches them against the rows of each refreshed
 * grid. A match hands back a copy of the row with the join flag given to Watch, and removes the
 * address, so a further report needs a new call to Watch.
 */
#include "scan/SlotWatch.h"

#include "scan/WholeNumber.h"

namespace vistral {

bool HasFreeSlot(std::string_view players) {
    const std::size_t slash = players.find('/');
    if (slash == std::string_view::npos) {
        return false;  // "Time out" and other cells that hold no count
    }
    const auto count = WholeNumber(players.substr(0, slash));
    const auto maximum = WholeNumber(players.substr(slash + 1));
    // Both sides must be whole numbers; a full server, 16 of 16, has no free slot.
    return count && maximum && *count < *maximum;
}

void SlotWatch::Watch(const std::string& address, bool joinAtOnce) {
    watched_[address] = joinAtOnce;
}

void SlotWatch::Unwatch(const std::string& address) {
    watched_.erase(address);
}

bool SlotWatch::Watched(const std::string& address) const {
    return watched_.count(address) != 0;
}

bool SlotWatch::JoinsAtOnce(const std::string& address) const {
    const auto found = watched_.find(address);
    return found != watched_.end() && found->second;
}

std::vector<SlotWatch::Freed> SlotWatch::Refreshed(const std::vector<GridRow>& rows) {
    std::vector<Freed> freed;
    for (const GridRow& row : rows) {
        const auto found = watched_.find(Cell(row, GridColumn::Address));
        if (found == watched_.end() || !HasFreeSlot(Cell(row, GridColumn::Players))) {
            continue;
        }
        freed.push_back({row, found->second});
        // Erased only after the flag was copied out, since this ends the iterator.
        watched_.erase(found);
    }
    return freed;
}

}  // namespace vistral
