#pragma once
// What a received datagram asks for.

#include <array>
#include <cstddef>
#include <string_view>

#include "Config.h"

namespace fakehlds {

enum class RequestKind {
    InfoString,               // "infostring"
    EngineInfo,               // 'T' "Source Engine Query"
    EngineInfoWithChallenge,  // the same with 4 challenge bytes appended
    PlayersProbe,             // 'U' 00
    PlayersChallengeProbe,    // 'U' "Source Engine Query", or 'U' with a wrong challenge
    Players,                  // "players"
    RulesChallengeProbe,      // 'V' "Source Engine Query", or 'V' with a wrong challenge
    Rules,                    // "rules"
    PlayersWithChallenge,     // 'U' and the server's challenge
    RulesWithChallenge,       // 'V' and the server's challenge
    Details,                  // "details", the old GoldSrc form of the engine info query
    RconChallenge,            // "challenge rcon", the GoldSrc console's challenge request
    RconCommand,              // "rcon ...", or a Source console command over TCP
    RconLogin,                // a Source console login over TCP
    Other,
};

inline constexpr std::size_t kRequestKindCount = static_cast<std::size_t>(RequestKind::Other) + 1;

// The kind's name in the stats file.
std::string_view KindName(RequestKind kind);

// `current` is the receiving server's challenge: 'U'/'V' with any other four
// bytes only asks for it.
RequestKind ClassifyRequest(std::string_view datagram, const Challenge& current);

}  // namespace fakehlds
