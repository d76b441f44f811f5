#pragma once
// What a fake server's console commands do to the game it plays: status,
// changelevel, mp_restartgame, kick, maps. The changes show in the query
// replies from then on.

#include <string>
#include <string_view>

#include "Config.h"

namespace fakehlds {

class Console {
  public:
    // The output of one command line run on `server`, the live state the
    // commands change. `changed` is set when the map or the players changed,
    // so the query replies must be built again.
    std::string Execute(ServerConfig& server, std::string_view command, bool& changed);

    int Rounds() const { return rounds_; }

  private:
    std::string Status(const ServerConfig& server) const;

    int rounds_ = 0;
};

// The line endless output repeats, numbered.
std::string EndlessLine(std::uint64_t number);

}  // namespace fakehlds
