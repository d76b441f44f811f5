/*
 * Turns refreshed grids into a bounded history per server and reads it back in time order. Record
 * counts whole seconds from the first refresh, lets Forget drop stale servers, then merges each
 * row into the slot of its 30-second stretch. Of has to filter and sort those slots, because they
 * lie by stretch number modulo kPoints and not by age. Counts and pings pass through Packed on the
 * way in and Unpacked on the way out, since a slot keeps 16 bits with one value reserved for none.
 */
#include "scan/ServerHistory.h"

#include <algorithm>

#include "scan/WholeNumber.h"

namespace vistral {
namespace {

constexpr std::uint32_t kSpanSeconds = ServerHistory::kSpan.count();
constexpr std::uint32_t kBucketSeconds = ServerHistory::kBucket.count();
constexpr std::uint16_t kTop = UINT16_MAX - 1;  // below the mark of no value

// A negative number counts as none, and one too large for an int is held at INT32_MAX.
std::optional<int> Count(std::string_view text) {
    const std::optional<long long> value = WholeNumber(text);
    if (!value || *value < 0) {
        return std::nullopt;
    }
    return static_cast<int>(std::min<long long>(*value, INT32_MAX));
}

// Held at kTop so that a real value never equals the mark for none: 70000 is kept as 65534.
std::uint16_t Packed(std::optional<int> value, std::uint16_t none) {
    return value ? static_cast<std::uint16_t>(std::min<int>(*value, kTop)) : none;
}

std::optional<int> Unpacked(std::uint16_t value, std::uint16_t none) {
    return value == none ? std::nullopt : std::optional<int>(value);
}

// The larger of two values, where one that is none counts for nothing.
std::uint16_t Larger(std::uint16_t a, std::uint16_t b, std::uint16_t none) {
    if (a == none) {
        return b;
    }
    return b == none ? a : std::max(a, b);
}

}  // namespace

PlayerCount ReadPlayers(std::string_view cell) {
    const std::size_t slash = cell.find('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    return {Count(cell.substr(0, slash)), Count(cell.substr(slash + 1))};
}

std::optional<int> ReadPing(std::string_view cell) {
    return Count(cell);
}

// A time at or before the origin gives 0. The upper limit stays one below kNoSecond, so a recorded
// slot never looks like an empty one.
std::uint32_t ServerHistory::SecondOf(Clock::time_point at) const {
    if (!origin_ || at <= *origin_) {
        return 0;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(at - *origin_).count();
    return static_cast<std::uint32_t>(std::min<long long>(seconds, kNoSecond - 1));
}

void ServerHistory::Record(const std::vector<GridRow>& grid, Clock::time_point now) {
    if (!origin_) {
        origin_ = now;
    }
    const std::uint32_t second = SecondOf(now);
    Forget(second);
    const std::uint32_t stretch = second / kBucketSeconds;
    for (std::size_t r = 1; r < grid.size(); ++r) {
        const GridRow& row = grid[r];
        const std::string& address = Cell(row, GridColumn::Address);
        if (address.empty()) {
            continue;  // the empty row of an empty grid
        }
        Server& server = servers_[address];
        server.lastSeen = std::max(server.lastSeen, second);
        const PlayerCount count = ReadPlayers(Cell(row, GridColumn::Players));
        Slot seen{second, Packed(count.players, kNone), Packed(count.maxPlayers, kNone),
                  Packed(ReadPing(Cell(row, GridColumn::Ping)), kNone)};
        Slot& slot = server.stretches[stretch % kPoints];
        // The slot may still hold an older stretch. At second 3605 the stretch is 120 and its slot
        // is 0: a point there from second 10 belongs to stretch 0 and is replaced, while one from
        // second 3600 is merged.
        if (slot.second != kNoSecond && slot.second / kBucketSeconds == stretch) {
            seen.second = std::max(slot.second, second);
            seen.players = Larger(slot.players, seen.players, kNone);
            seen.maxPlayers = Larger(slot.maxPlayers, seen.maxPlayers, kNone);
            seen.ping = Larger(slot.ping, seen.ping, kNone);
        }
        slot = seen;
    }
}

// Once a stretch: a walk over every server is cheap at that pace.
void ServerHistory::Forget(std::uint32_t now) {
    if (now / kBucketSeconds == lastSweep_ / kBucketSeconds && now >= lastSweep_) {
        return;
    }
    lastSweep_ = now;
    // A server last seen at second 100 goes with the first sweep from second 3700 on.
    std::erase_if(servers_,
                  [now](const auto& entry) { return now - entry.second.lastSeen >= kSpanSeconds; });
}

std::vector<HistoryPoint> ServerHistory::Of(std::string_view address, Clock::time_point now) const {
    std::vector<HistoryPoint> points;
    const auto found = servers_.find(std::string(address));
    if (found == servers_.end()) {
        return points;
    }
    const std::uint32_t second = SecondOf(now);
    std::vector<const Slot*> young;
    for (const Slot& slot : found->second.stretches) {
        // Testing the order first keeps the unsigned subtraction below from wrapping for a slot
        // later than `now`.
        if (slot.second != kNoSecond && slot.second <= second &&
            second - slot.second < kSpanSeconds) {
            young.push_back(&slot);
        }
    }
    std::sort(young.begin(), young.end(),
              [](const Slot* a, const Slot* b) { return a->second < b->second; });
    points.reserve(young.size());
    for (const Slot* slot : young) {
        // A server was found, so Record has run and origin_ is set.
        points.push_back({*origin_ + std::chrono::seconds(slot->second),
                          Unpacked(slot->players, kNone), Unpacked(slot->maxPlayers, kNone),
                          Unpacked(slot->ping, kNone)});
    }
    return points;
}

}  // namespace vistral
