/*
 * Decodes a server's players and rules replies and shapes them for display. A rules reply first
 * becomes one backslash-separated text in RulesText, which DecodeRules cuts into pairs;
 * SummarizeDetails and DetailsGridCells then work on the decoded lists. The decoders check lengths
 * before they read, so a short or cut datagram yields fewer entries rather than an error. No state
 * is kept between calls.
 */
#include "query/Details.h"

#include <algorithm>
#include <cstring>

#include "query/Packets.h"
#include "query/StandardOrder.h"

namespace vistral {
namespace {

// The count byte stands at offset 5 and the first record's index byte at 6, so its name starts at
// 7.
constexpr std::size_t kFirstPlayerName = 7;
constexpr std::size_t kRulesAfterHeader = 7;  // FF FF FF FF 'E' and the rule count
constexpr char kRuleDelimiter = '\\';
constexpr char kPlayerSeparator = '\xBF';

// Needs at least four bytes; the caller checks that. The value is built unsigned so the top byte
// can fill the sign bit: FE FF FF FF gives -2.
std::int32_t ReadInt32LE(std::string_view bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= std::uint32_t{static_cast<std::uint8_t>(bytes[i])} << (8 * i);
    }
    return static_cast<std::int32_t>(value);
}

// The split prefix is still there when the first part of a split reply was taken whole. It holds
// no NUL, so RulesText leaves it unchanged and it can be recognised here.
std::size_t FirstRuleOffset(std::string_view rulesText) {
    constexpr std::string_view kSplitPrefix{"\xFE\xFF\xFF\xFF", 4};
    if (!rulesText.starts_with(kSplitPrefix)) {
        return kRulesAfterHeader;
    }
    const std::size_t header = SplitRulesHeaderSize(rulesText);
    // When no header size is found, 9 is assumed and the first name is looked for at 9 + 7 = 16.
    return (header > 0 ? header : 9) + kRulesAfterHeader;
}

}  // namespace

std::string ConvertCyrillicName(std::string_view name) {
    std::string converted;
    converted.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(name[i]);
        if ((byte == 0xD0 || byte == 0xD1) && i + 1 < name.size()) {
            // Steps over the second byte as well, so the pair yields one character: D0 90 gives
            // 0x90 + 0x30 = 0xC0, and D1 80 gives 0x80 + 0x70 = 0xF0. The mask keeps the sum
            // within one byte.
            const auto next = static_cast<std::uint8_t>(name[++i]);
            converted += static_cast<char>((next + (byte == 0xD0 ? 0x30 : 0x70)) & 0xFF);
        } else {
            converted += name[i];
        }
    }
    return converted;
}

std::vector<Player> DecodePlayers(std::string_view datagram) {
    std::vector<Player> players;
    // Five bytes or fewer hold no count byte to read.
    if (datagram.size() <= 5) {
        return players;
    }
    const auto count = static_cast<std::uint8_t>(datagram[5]);
    std::size_t p = kFirstPlayerName;
    // The count is only an upper limit; a count larger than the records present ends with the
    // datagram.
    for (std::size_t k = 0; k < count && p < datagram.size(); ++k) {
        // A name ends at its zero byte only: a tab or ESC inside it is part of
        // the name (made visible when shown), else every later record would be
        // read from the wrong place.
        const std::size_t zero = datagram.find('\0', p);
        // Without a zero byte `t` is the datagram's size, so the room left is 0 and the next check
        // ends the walk.
        const std::size_t t = zero == std::string_view::npos ? datagram.size() : zero;
        if (datagram.size() - t < 5) {
            break;  // the terminator and the score do not fit
        }
        players.push_back({ConvertCyrillicName(datagram.substr(p, t - p)),
                           ReadInt32LE(datagram.substr(t + 1, 4))});
        // Steps over the zero byte, the 4-byte score, the 4-byte connection time and the next
        // record's index byte. A name "Bob" at 7 has its zero at 10 and its score at 11 to 14, so
        // the next name starts at 20. The time is not read, so a last record cut off after its
        // score still counts.
        p = t + 10;
    }
    // The list's order is that of its entry texts: name, 0xBF, frags.
    std::vector<std::pair<std::string, Player>> keyed;
    keyed.reserve(players.size());
    for (Player& player : players) {
        // The key has to be built before the player is moved from on the next line. Making the
        // keys once also spares the sort from building them at each comparison.
        std::string key = player.name + kPlayerSeparator + std::to_string(player.frags);
        keyed.emplace_back(std::move(key), std::move(player));
    }
    // Stable, so players whose keys compare equal keep their order in the reply.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return StandardLess(a.first, b.first); });
    players.clear();
    for (auto& entry : keyed) {
        players.push_back(std::move(entry.second));
    }
    return players;
}

std::string RulesText(std::string_view datagram, std::size_t from) {
    // substr throws when its start lies past the end; the clamp turns such a `from` into an empty
    // text.
    std::string text(datagram.substr(std::min(from, datagram.size())));
    std::replace(text.begin(), text.end(), '\0', kRuleDelimiter);
    return text;
}

// Takes name and value alternately, each ended by a backslash: "mp_timelimit\30\" gives the pair
// mp_timelimit and 30, and the next name starts after the second backslash. Two backslashes in a
// row after a name give an empty value, which is kept.
std::vector<Rule> DecodeRules(std::string_view rulesText) {
    std::vector<Rule> rules;
    std::size_t i = FirstRuleOffset(rulesText);
    while (i < rulesText.size()) {
        const std::size_t nameEnd = rulesText.find(kRuleDelimiter, i);
        if (nameEnd == std::string_view::npos) {
            break;
        }
        const std::size_t valueEnd = rulesText.find(kRuleDelimiter, nameEnd + 1);
        if (valueEnd == std::string_view::npos) {
            break;
        }
        rules.push_back({std::string(rulesText.substr(i, nameEnd - i)),
                         std::string(rulesText.substr(nameEnd + 1, valueEnd - nameEnd - 1))});
        i = valueEnd + 1;
    }
    return rules;
}

DetailsSummary SummarizeDetails(const std::vector<Rule>& rules, const SelectedServer& server) {
    DetailsSummary s;
    std::string nextMap;
    // Each time limit goes before the limits read so far, and the time left
    // replaces them all; the text is put together once, at the end, so that a
    // reply repeating the rule costs no more than its length.
    std::vector<std::string_view> timeLimits;
    std::string timeLeft;
    for (const auto& [name, value] : rules) {
        if (name == "mp_timelimit") {
            // Only a view into `rules` is stored, which stays valid because the caller's list
            // outlives this call.
            timeLimits.push_back(value);
        } else if (name == "amx_timeleft") {
            // The order of the rules matters. A limit of 30 read after a time left of 12:05 gives
            // "30 min (12:05 left)"; read before it, the limit is cleared and " (12:05 left)"
            // stands alone.
            timeLimits.clear();
            timeLeft = " (" + value + " left)";
        } else if (name == "mp_friendlyfire") {
            s.friendlyfire = value == "1" ? "Yes" : "No";
        } else if (name == "cdversion") {
            s.anticheat = "CDeath v" + value + "; ";
        } else if (name == "csguard_version") {
            s.anticheat += "CSG v" + value + "; ";
        } else if (name == "hlg_version" || name == "hlguard_version") {
            s.anticheat += " HLG v" + value + "; ";
        } else if (name == "statsme_version") {
            s.addons += "SM v" + value + "; ";
        } else if (name == "amxmodx_version") {
            s.addons += "AMXX v" + value + "; ";
        } else if (name == "amx_version") {
            s.addons += "Amx v" + value + "; ";
        } else if (name == "chicken_version") {
            s.addons += "Chicken v" + value + "; ";
        } else if (name == "metamod_version") {
            s.addons += "MM v" + value + "; ";
        } else if (name == "clanmod_version") {
            s.addons += "CM v" + value + "; ";
        } else if (name == "amx_nextmap") {
            nextMap = value;
        }
    }
    // Walked backwards because a later limit goes in front of the earlier ones.
    for (auto limit = timeLimits.rbegin(); limit != timeLimits.rend(); ++limit) {
        s.limits.append(*limit).append(" min");
    }
    s.limits += timeLeft;
    s.game = server.game + ";  Map: " + server.map;
    if (!nextMap.empty()) {
        s.game += ";  Next: " + nextMap;
    }
    if (server.secure == "1") {
        s.anticheat += " Valve's Security Module.";
    }
    s.version = server.version;
    return s;
}

std::vector<DetailsRow> DetailsGridCells(const std::vector<Player>& players,
                                         const std::vector<Rule>& rules,
                                         const DetailsHeaders& headers) {
    // Players and rules share rows, so the longer list sets the height: 3 players and 5 rules make
    // 5 data rows, the last two with empty player cells. The 1 keeps a blank row when both lists
    // are empty.
    const std::size_t dataRows = std::max({players.size(), rules.size(), std::size_t{1}});
    std::vector<DetailsRow> grid(1 + dataRows);
    grid[0] = headers;
    for (std::size_t r = 0; r < players.size(); ++r) {
        // Row 0 is taken by the headers, so entry r goes to row r + 1.
        grid[r + 1][0] = players[r].name;
        grid[r + 1][1] = std::to_string(players[r].frags);
    }
    for (std::size_t r = 0; r < rules.size(); ++r) {
        grid[r + 1][2] = rules[r].name;
        grid[r + 1][3] = rules[r].value;
    }
    return grid;
}

}  // namespace vistral
