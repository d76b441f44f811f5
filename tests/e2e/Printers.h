#pragma once
// Readable failure messages for the engine's player and rule records.

#include <ostream>

#include "query/Details.h"

namespace vistral {

inline void PrintTo(const Player& player, std::ostream* out) {
    *out << "{\"" << player.name << "\", " << player.frags << "}";
}

inline void PrintTo(const Rule& rule, std::ostream* out) {
    *out << "{\"" << rule.name << "\", \"" << rule.value << "\"}";
}

}  // namespace vistral
