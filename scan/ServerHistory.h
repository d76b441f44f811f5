#pragma once
// What the refreshes saw of each server over the last hour: its players and
// ping, taken from the refreshed grids (nothing more is sent). The memory is
// bounded: one point per 30 seconds per server, an hour of them, and a server
// not seen for an hour is forgotten.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "scan/ServerGrid.h"

namespace vistral {

// One stretch of kBucket seconds of a server's refreshes.
struct HistoryPoint {
    // The latest refresh the point holds.
    std::chrono::steady_clock::time_point at;
    // The most the stretch saw; none where no refresh in it showed a count.
    std::optional<int> players, maxPlayers;
    // The slowest answer of the stretch; none when every refresh in it timed out.
    std::optional<int> pingMs;
    bool operator==(const HistoryPoint&) const = default;
};

// "12 / 16": the count and the maximum; nothing where a side is no whole number.
struct PlayerCount {
    std::optional<int> players, maxPlayers;
};
PlayerCount ReadPlayers(std::string_view cell);
// "12": the ping in milliseconds; "Time out" and anything else is none.
std::optional<int> ReadPing(std::string_view cell);

class ServerHistory {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kSpan{3600};
    static constexpr std::chrono::seconds kBucket{30};
    static constexpr std::size_t kPoints = kSpan / kBucket;

    // A refreshed grid (row 0 its header): a point for each server row, keyed
    // by its address cell, merged into the server's point for this stretch.
    void Record(const std::vector<GridRow>& grid, Clock::time_point now);

    // The server's points younger than kSpan at `now`, oldest first.
    std::vector<HistoryPoint> Of(std::string_view address, Clock::time_point now) const;

    // Servers remembered: those seen within the last kSpan.
    std::size_t Servers() const { return servers_.size(); }

  private:
    // 12 bytes a point: values past what 16 bits hold are held at the top.
    struct Slot {
        std::uint32_t second = kNoSecond;  // since origin_
        std::uint16_t players = kNone;
        std::uint16_t maxPlayers = kNone;
        std::uint16_t ping = kNone;
    };
    static constexpr std::uint32_t kNoSecond = UINT32_MAX;
    static constexpr std::uint16_t kNone = UINT16_MAX;

    struct Server {
        std::uint32_t lastSeen = 0;
        // The slot of a stretch is its number modulo kPoints: a new stretch
        // takes the place of the one an hour before it.
        std::array<Slot, kPoints> stretches{};
    };

    std::uint32_t SecondOf(Clock::time_point at) const;
    void Forget(std::uint32_t now);

    std::optional<Clock::time_point> origin_;
    std::uint32_t lastSweep_ = 0;
    std::unordered_map<std::string, Server> servers_;
};

}  // namespace vistral
