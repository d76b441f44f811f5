#pragma once

#include <string>
#include <vector>

namespace vistral::cli {

// vistral-query scan --sweep A.B.C1-C2.D1-D2 | --broadcast | --monitor FILE
//                    [--wait MS] [--stats]
int ScanCommand(const std::vector<std::string>& args);

}  // namespace vistral::cli
