#pragma once
// What a server row's cells say about the server, read the same way by the
// grid's drawing and by the launch.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "scan/ServerGrid.h"

namespace vistral {

// A players cell "12 / 16" is full when the text around the '/' is the same on
// both sides, compared as text with its blanks: "16 / 16" and "0 / 0" are full,
// "17 / 16" and "16/16" (" 16" against "16 ") are not.
bool ServerIsFull(std::string_view players);

// The engine cell: "1" is GoldSrc, anything else Source.
bool IsGoldSrc(std::string_view engine);

// The password cell: "1" when the server wants a password.
bool WantsPassword(std::string_view passwordFlag);

// The counts of a row's players cell "count / maximum", both whole numbers,
// and its bots cell; nothing for a cell that holds anything else (a row
// without a reply, an info-string reply's words).
struct PlayerCounts {
    unsigned players = 0;
    unsigned max = 0;
    std::optional<unsigned> bots;  // unknown when the reply told none
    // The players who are not bots; a reply claiming more bots than players
    // has none.
    unsigned Humans() const { return players - std::min(players, bots.value_or(0)); }
};
std::optional<PlayerCounts> CountsOf(const GridRow& row);

// The players cell as the grid shows it: the row's own, or with `botsApart`
// and a bots count known "humans / maximum".
std::string PlayersShown(const GridRow& row, bool botsApart);

// Whether the row shows a free slot: fewer players than its maximum, or with
// `botsApart` fewer humans, for the usual server kicks a bot to let a player
// in. A row without whole counts has none.
bool HasRoom(const GridRow& row, bool botsApart);

}  // namespace vistral
