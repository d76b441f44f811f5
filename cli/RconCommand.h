#pragma once

#include <string>
#include <vector>

namespace vistral::cli {

// vistral-query rcon HOST[:PORT] [--source|--goldsrc] COMMAND...
// The password comes from VISTRAL_RCON_PASSWORD, else one line of standard input.
int RconCommand(const std::vector<std::string>& args);

}  // namespace vistral::cli
