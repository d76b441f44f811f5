/*
 * Turns the text cells of a server row into answers about the server. CountsOf parses the players
 * and bots cells, and both PlayersShown and HasRoom build on it, so the numbers drawn and the
 * free-slot test agree. ServerIsFull stands apart: it compares text and parses no number.
 */
#include "scan/RowRules.h"

#include <string>

#include "query/StringWork.h"

namespace vistral {
namespace {

constexpr std::string_view kCountSeparator = " / ";
// A reply's counts are bytes; anything this long is no count.
constexpr std::size_t kMostDigits = 6;

std::optional<unsigned> WholeNumber(std::string_view text) {
    // Signs and blanks are refused along with the empty text. Six digits reach 999999 at most, so
    // the sum below cannot overflow.
    if (text.empty() || text.size() > kMostDigits ||
        text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (const char c : text) {
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

}  // namespace

std::optional<PlayerCounts> CountsOf(const GridRow& row) {
    if (Cell(row, GridColumn::Password).empty()) {
        return std::nullopt;  // no reply: a watch-list entry that timed out, the empty row
    }
    const std::string_view players = Cell(row, GridColumn::Players);
    const std::size_t separator = players.find(kCountSeparator);
    if (separator == std::string_view::npos) {
        return std::nullopt;
    }
    const auto count = WholeNumber(players.substr(0, separator));
    // The split is at the first separator, so "12 / 16 / 20" leaves "16 / 20" here, which is no
    // whole number, and the row has no counts.
    const auto max = WholeNumber(players.substr(separator + kCountSeparator.size()));
    if (!count || !max) {
        return std::nullopt;
    }
    // A bots cell that is no number leaves only the bots unknown; the other two counts stand.
    return PlayerCounts{*count, *max, WholeNumber(Cell(row, GridColumn::Bots))};
}

std::string PlayersShown(const GridRow& row, bool botsApart) {
    const std::string& cell = Cell(row, GridColumn::Players);
    if (!botsApart) {
        return cell;
    }
    const auto counts = CountsOf(row);
    if (!counts || !counts->bots) {
        return cell;
    }
    return std::to_string(counts->Humans())
        .append(kCountSeparator)
        .append(std::to_string(counts->max));
}

bool HasRoom(const GridRow& row, bool botsApart) {
    const auto counts = CountsOf(row);
    if (!counts) {
        return false;
    }
    // With "16 / 16" and 4 bots, 12 humans leave room when bots are counted apart; otherwise 16 <
    // 16 says no.
    return (botsApart ? counts->Humans() : counts->players) < counts->max;
}

bool ServerIsFull(std::string_view players) {
    // Built by appending: GCC 12 at -O3 takes "x" + string for an overlapping copy (-Wrestrict).
    const std::string before = std::string(1, ' ').append(players);
    // The added blanks match those around the '/': "16 / 16" compares " 16 " with " 16 ".
    const std::string after = std::string(players).append(1, ' ');
    return ExtractField(before, 1, '/') == ExtractField(after, 2, '/');
}

bool IsGoldSrc(std::string_view engine) {
    return engine == "1";
}

bool WantsPassword(std::string_view passwordFlag) {
    return passwordFlag == "1";
}

}  // namespace vistral
