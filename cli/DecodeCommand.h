#pragma once

#include <string>
#include <vector>

namespace vistral::cli {

// vistral-query decode [--from HOST:PORT] FILE...: one JSON line per file.
// Returns the exit status.
int DecodeCommand(const std::vector<std::string>& args);

}  // namespace vistral::cli
