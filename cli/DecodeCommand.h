#pragma once

#include <string>
#include <vector>

namespace vistral::cli {

// vistral-query decode [--from HOST[:PORT]] [--parts] FILE...: one JSON line per
// file ("-" is standard input), each naming its file; with --parts, the files are
// the parts of one split reply (in any order) and the one line is the whole
// reply's. Returns the exit status.
int DecodeCommand(const std::vector<std::string>& args);

}  // namespace vistral::cli
