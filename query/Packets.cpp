/*
 * Builds challenge-bearing requests and sorts incoming datagrams by their leading bytes.
 * ClassifyReply separates split parts from whole replies, and PlayerSearch then passes a challenge
 * reply to ChallengeOf and sends the four bytes back in a new request. The functions keep no
 * state, so a reply joined from split parts can be classified again like any single datagram.
 */
#include "query/Packets.h"

namespace vistral {
namespace {

constexpr std::string_view kSinglePrefix{"\xFF\xFF\xFF\xFF", 4};
constexpr std::string_view kSplitPrefix{"\xFE\xFF\xFF\xFF", 4};
constexpr std::size_t kTypeOffset = 4;

// Gives 9 bytes: prefix, letter, challenge. No NUL follows, unlike the fixed probes.
std::string RequestWithChallenge(char letter, const ChallengeBytes& challenge) {
    std::string request(kSinglePrefix);
    request += letter;
    request.append(challenge.begin(), challenge.end());
    return request;
}

bool IsSplitPart(std::string_view datagram) {
    return datagram.starts_with(kSplitPrefix);
}

}  // namespace

std::string PlayersRequestWithChallenge(const ChallengeBytes& challenge) {
    return RequestWithChallenge('U', challenge);
}

std::string RulesRequestWithChallenge(const ChallengeBytes& challenge) {
    return RequestWithChallenge('V', challenge);
}

std::string EngineInfoQueryWithChallenge(const ChallengeBytes& challenge) {
    // The constant's length of 25 includes its NUL, so the challenge starts at offset 25.
    std::string request(kEngineInfoQuery);
    request.append(challenge.begin(), challenge.end());
    return request;
}

std::size_t SplitRulesHeaderSize(std::string_view datagram) {
    if (!IsSplitPart(datagram)) {
        return 0;
    }
    for (const std::size_t header : {9, 10, 12}) {
        // Clamped because substr throws when the start lies past the end; a short part just leaves
        // an empty view.
        const std::string_view inner = datagram.substr(std::min(header, datagram.size()));
        // With a 12-byte header, the inner prefix fills bytes 12 to 15 and 'E' is byte 16, so 17
        // bytes are needed.
        if (inner.size() > kTypeOffset && inner.starts_with(kSinglePrefix) &&
            inner[kTypeOffset] == 'E') {
            return header;
        }
    }
    return 0;
}

ReplyKind ClassifyReply(std::string_view datagram) {
    if (IsSplitPart(datagram)) {
        return SplitRulesHeaderSize(datagram) > 0 ? ReplyKind::SplitRulesFirst
                                                  : ReplyKind::SplitPart;
    }
    // Guards the read of byte 4 below.
    if (datagram.size() <= kTypeOffset) {
        return ReplyKind::Unknown;
    }
    switch (datagram[kTypeOffset]) {
        case 'E':
            return ReplyKind::Rules;
        case 'A':
            return ReplyKind::Challenge;
        case 'D':
            return ReplyKind::Players;
        case 'I':
            return ReplyKind::SourceInfo;
        case 'i':
            return ReplyKind::InfoString;
        case 'm':
            return ReplyKind::GoldSrcInfo;
        default:
            return ReplyKind::Unknown;
    }
}

std::optional<ChallengeBytes> ChallengeOf(std::string_view datagram) {
    constexpr std::size_t kFirst = 5;
    // The type byte is not checked here, so callers classify first; bytes past the ninth are
    // ignored.
    if (datagram.size() < kFirst + 4) {
        return std::nullopt;
    }
    ChallengeBytes challenge{};
    datagram.copy(challenge.data(), challenge.size(), kFirst);
    return challenge;
}

}  // namespace vistral
