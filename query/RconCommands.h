#pragma once
// Helpers for the console's one-click commands. Their inputs come from
// servers: a map list is read from output, a player name from a reply.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistral {

// The maps of "maps *" output, in the order listed, each once. Both engines'
// lines are read: a bare "name.bsp" (GoldSrc) and "PENDING:   (fs) name.bsp"
// (Source). Only plain map names are kept (letters, digits, '_', '-', '.',
// '+', at most 64 bytes); anything else on a line passes as noise.
std::vector<std::string> ParseMapList(std::string_view output);

// kick "<name>", or nothing when the name cannot be quoted safely: empty, or
// holding a '"', ';' or any control character. A name must never become a
// second command.
std::optional<std::string> KickCommand(std::string_view playerName);

}  // namespace vistral
