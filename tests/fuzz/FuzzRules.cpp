// The rules reply on arbitrary bytes: its text, its pairs, the summary taken
// from them and the details grid built from them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "query/Details.h"
#include "query/Packets.h"

namespace {

using namespace vistral;

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.ends_with(tail);
}

std::string CheckedRulesText(std::string_view datagram, std::size_t from) {
    const std::string text = RulesText(datagram, from);
    const std::string_view rest = datagram.substr(std::min(from, datagram.size()));
    VISTRAL_FUZZ_CHECK(text.size() == rest.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        VISTRAL_FUZZ_CHECK(text[i] == (rest[i] == '\0' ? '\\' : rest[i]));
    }
    return text;
}

void CheckRules(const std::vector<Rule>& rules, std::string_view text) {
    // Each pair used two delimiters of the text and none of its own.
    std::size_t used = 0;
    for (const Rule& rule : rules) {
        VISTRAL_FUZZ_CHECK(rule.name.find('\\') == std::string::npos);
        VISTRAL_FUZZ_CHECK(rule.value.find('\\') == std::string::npos);
        used += rule.name.size() + rule.value.size() + 2;
    }
    VISTRAL_FUZZ_CHECK(used <= text.size());
    VISTRAL_FUZZ_CHECK(2 * rules.size() <=
                       static_cast<std::size_t>(std::count(text.begin(), text.end(), '\\')));
}

void CheckSummary(const std::vector<Rule>& rules, const SelectedServer& server) {
    const DetailsSummary s = SummarizeDetails(rules, server);
    VISTRAL_FUZZ_CHECK(s.game.starts_with(server.game + ";  Map: " + server.map));
    VISTRAL_FUZZ_CHECK(s.friendlyfire.empty() || s.friendlyfire == "Yes" || s.friendlyfire == "No");
    VISTRAL_FUZZ_CHECK(s.addons.empty() || EndsWith(s.addons, "; "));
    if (server.secure == "1") {
        VISTRAL_FUZZ_CHECK(EndsWith(s.anticheat, " Valve's Security Module."));
    } else {
        VISTRAL_FUZZ_CHECK(s.anticheat.empty() || EndsWith(s.anticheat, "; "));
    }
    VISTRAL_FUZZ_CHECK(s.version == server.version);
}

void CheckGrid(const std::vector<Player>& players, const std::vector<Rule>& rules) {
    const DetailsHeaders headers{"Nick", "Kills", "Rule", "Value"};
    const std::vector<DetailsRow> grid = DetailsGridCells(players, rules, headers);
    VISTRAL_FUZZ_CHECK(grid.size() == 1 + std::max({players.size(), rules.size(), std::size_t{1}}));
    VISTRAL_FUZZ_CHECK(grid[0] == headers);
    for (std::size_t r = 1; r < grid.size(); ++r) {
        const bool hasPlayer = r <= players.size();
        const bool hasRule = r <= rules.size();
        VISTRAL_FUZZ_CHECK(grid[r][0] == (hasPlayer ? players[r - 1].name : ""));
        VISTRAL_FUZZ_CHECK(grid[r][1] == (hasPlayer ? std::to_string(players[r - 1].frags) : ""));
        VISTRAL_FUZZ_CHECK(grid[r][2] == (hasRule ? rules[r - 1].name : ""));
        VISTRAL_FUZZ_CHECK(grid[r][3] == (hasRule ? rules[r - 1].value : ""));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view datagram(reinterpret_cast<const char*>(data), size);

    // Taken whole, as a single reply or a split reply's first part, and from the
    // end of a split header, as a later part is.
    const std::string whole = CheckedRulesText(datagram, 0);
    const std::string later = CheckedRulesText(datagram, SplitRulesHeaderSize(datagram));
    const std::vector<Rule> rules = DecodeRules(whole);
    CheckRules(rules, whole);
    CheckRules(DecodeRules(later), later);

    // The summary, for a server with or without the security module, and the
    // details grid beside two players: the players decoder has its own target.
    const SelectedServer server{"Counter-Strike", "de_dust2", size % 2 == 0 ? "0" : "1",
                                "1.1.2.5+"};
    CheckSummary(rules, server);
    CheckGrid({{"alpha", 3}, {"beta", -1}}, rules);
    return 0;
}
