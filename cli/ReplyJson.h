#pragma once
// The JSON forms of decoded replies, shared by every command.

#include <string>
#include <string_view>
#include <vector>

#include "query/Details.h"
#include "query/ServerRow.h"

namespace vistral::cli {

// {"type":…,"address":…,…,"engine":…,"bots":…} with fields 1 to 14 and 16, plus
// "ping" before "bots" when asked. protocol, players, max, ping and bots are
// numbers (null when the server sent no whole number: bots is null when the
// reply told no count), password and secure booleans, the rest texts.
std::string ServerJson(std::string_view type, const ServerFields& fields, bool withPing);

std::string PlayersArrayJson(const std::vector<Player>& players);
std::string RulesArrayJson(const std::vector<Rule>& rules);

// One datagram as it decodes: server information, players, rules (a single
// datagram or a split reply's first part), or {"type":"unknown"}. `sender` is
// the host:port that server information of types 'I' and 'm' is stored under.
std::string DatagramJson(std::string_view datagram, std::string_view sender);

}  // namespace vistral::cli
