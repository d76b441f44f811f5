#pragma once
// One server's details: its players reply and rules reply decoded into lists,
// the summary texts taken from the rules, and the details grid's cells.
// Pure functions, so the window only shows their result.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vistral {

struct Player {
    std::string name;  // after the Cyrillic conversion
    std::int32_t frags = 0;
    // The name is its first bytes and an ellipsis: a player search keeps no more.
    bool nameCut = false;
    bool operator==(const Player&) const = default;
};

struct Rule {
    std::string name;
    std::string value;
    bool operator==(const Rule&) const = default;
};

// Two-byte UTF-8 sequences led by 0xD0 or 0xD1 become one Windows-1251 byte
// (lead 0xD0: next + 0x30; lead 0xD1: next + 0x70); every other byte stays.
// A lead byte at the very end has nothing to convert and stays as it is.
std::string ConvertCyrillicName(std::string_view name);

// The players of a 'D' reply, sorted in the standard order of "name 0xBF frags".
// Each name runs to its zero byte, whatever else it holds. The walk follows
// the count byte but stops at the end of the datagram: a record is taken when
// its name and its score lie inside the datagram.
std::vector<Player> DecodePlayers(std::string_view datagram);

// The rules reply as one text: the datagram from `from` on, every NUL written
// as a backslash. A split reply's first part is taken whole (from = 0) and its
// later parts from the end of their split header.
std::string RulesText(std::string_view datagram, std::size_t from = 0);

// The name and value pairs of a rules text, in reply order. The first name
// stands 7 bytes after the reply header (after the split header, if any). A
// last pair whose value is not closed by a backslash (a part that never came)
// is left out rather than shown cut short.
std::vector<Rule> DecodeRules(std::string_view rulesText);

// The cells of the selected server's grid row that the summary shows.
struct SelectedServer {
    std::string game;  // game description
    std::string map;
    std::string secure;   // "1" for a secure server
    std::string version;  // the version summary
};

// The six value texts of the details window.
struct DetailsSummary {
    std::string game;          // game, map and next map
    std::string limits;        // time limit and time left
    std::string friendlyfire;  // "Yes" / "No"
    std::string addons;
    std::string anticheat;
    std::string version;
    bool operator==(const DetailsSummary&) const = default;
};

DetailsSummary SummarizeDetails(const std::vector<Rule>& rules, const SelectedServer& server);

// Header texts of the details grid: nick, kills, rule, value.
using DetailsHeaders = std::array<std::string, 4>;
using DetailsRow = std::array<std::string, 4>;

// Row 0 holds the headers; then one row per player and per rule side by side,
// at least one data row.
std::vector<DetailsRow> DetailsGridCells(const std::vector<Player>& players,
                                         const std::vector<Rule>& rules,
                                         const DetailsHeaders& headers);

}  // namespace vistral
