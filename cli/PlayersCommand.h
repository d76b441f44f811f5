#pragma once

#include <string>
#include <vector>

namespace vistral::cli {

// vistral-query players HOST[:PORT]... [--find TEXT] [--wait MS]
int PlayersCommand(const std::vector<std::string>& args);

}  // namespace vistral::cli
