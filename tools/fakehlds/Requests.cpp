/*
 * Sorts a received datagram into a request kind by its bytes and the server's current challenge,
 * and names the kinds for output. Text commands are tried before the one-letter queries, and what
 * fits neither is Other.
 */
#include "Requests.h"

#include "Bytes.h"

namespace fakehlds {
namespace {

using namespace std::string_view_literals;

// The sv suffix keeps the trailing NUL in the length, 20 bytes in all; built from a plain pointer,
// the view would end before it.
constexpr std::string_view kEngineQuery = "Source Engine Query\0"sv;

RequestKind ClassifyChallenged(char letter, std::string_view rest, const Challenge& current) {
    const bool players = letter == 'U';
    // Only a player query has this form; a rules query with a lone NUL counts as a challenge
    // probe.
    if (players && rest == "\0"sv) {
        return RequestKind::PlayersProbe;
    }
    if (rest == std::string_view(current.data(), current.size())) {
        return players ? RequestKind::PlayersWithChallenge : RequestKind::RulesWithChallenge;
    }
    return players ? RequestKind::PlayersChallengeProbe : RequestKind::RulesChallengeProbe;
}

}  // namespace

std::string_view KindName(RequestKind kind) {
    // Indexed by the enum's value, so the names must stay in the order of RequestKind.
    static constexpr std::array<std::string_view, kRequestKindCount> kNames{
        "infostring",
        "engine_info",
        "engine_info_with_challenge",
        "players_probe",
        "players_challenge_probe",
        "players",
        "rules_challenge_probe",
        "rules",
        "players_with_challenge",
        "rules_with_challenge",
        "details",
        "rcon_challenge",
        "rcon_command",
        "rcon_login",
        "other",
    };
    return kNames[static_cast<std::size_t>(kind)];
}

RequestKind ClassifyRequest(std::string_view datagram, const Challenge& current) {
    // Refusing a bare prefix also guarantees that body[0] below exists.
    if (!datagram.starts_with(kSinglePrefix) || datagram.size() == kSinglePrefix.size()) {
        return RequestKind::Other;
    }
    const std::string_view body = datagram.substr(kSinglePrefix.size());
    // These commands must match whole, including the final NUL; the rcon ones further down match
    // by their beginning alone.
    if (body == "infostring\0"sv) {
        return RequestKind::InfoString;
    }
    if (body == "players\0"sv) {
        return RequestKind::Players;
    }
    if (body == "rules\0"sv) {
        return RequestKind::Rules;
    }
    if (body == "details\0"sv) {
        return RequestKind::Details;
    }
    if (body.starts_with("challenge rcon")) {
        return RequestKind::RconChallenge;
    }
    if (body.starts_with("rcon ")) {
        return RequestKind::RconCommand;
    }
    const char letter = body[0];
    const std::string_view rest = body.substr(1);
    if (letter == 'T' && rest.starts_with(kEngineQuery)) {
        // Only the length of the challenge counts here: any 4 extra bytes will do, without a
        // comparison to the current one.
        const std::size_t extra = rest.size() - kEngineQuery.size();
        return extra == 0   ? RequestKind::EngineInfo
               : extra == 4 ? RequestKind::EngineInfoWithChallenge
                            : RequestKind::Other;
    }
    if (letter == 'U' || letter == 'V') {
        return ClassifyChallenged(letter, rest, current);
    }
    return RequestKind::Other;
}

}  // namespace fakehlds
