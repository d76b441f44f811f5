#include "scan/RowRules.h"

#include <string>

#include "query/StringWork.h"

namespace vistral {

bool ServerIsFull(std::string_view players) {
    // Built by appending: GCC 12 at -O3 takes "x" + string for an overlapping copy (-Wrestrict).
    const std::string before = std::string(1, ' ').append(players);
    const std::string after = std::string(players).append(1, ' ');
    return ExtractField(before, 1, '/') == ExtractField(after, 2, '/');
}

bool IsGoldSrc(std::string_view engine) {
    return engine == "1";
}

bool WantsPassword(std::string_view passwordFlag) {
    return passwordFlag == "1";
}

}  // namespace vistral
