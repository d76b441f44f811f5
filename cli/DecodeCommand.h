#pragma once

#include <string>
#include <vector>

namespace vistral::cli {

// vistral-query decode [--from HOST[:PORT]] FILE...: one JSON line per file
// ("-" is standard input), each naming its file. Returns the exit status.
int DecodeCommand(const std::vector<std::string>& args);

}  // namespace vistral::cli
