#pragma once

#include <string>
#include <vector>

namespace vistral::cli {

// vistral-query details HOST:PORT [--wait MS] [--stats]
int DetailsCommand(const std::vector<std::string>& args);

}  // namespace vistral::cli
