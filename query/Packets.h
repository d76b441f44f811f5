#pragma once
// The query protocol's datagrams: every request byte for byte, and the
// recognition of replies by their type byte.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vistral {

inline constexpr std::uint16_t kDefaultServerPort = 27015;
// One datagram is read into a buffer of this size.
inline constexpr std::size_t kReceiveBufferSize = 3000;
// A split rules part of exactly this size is taken to be followed by another.
inline constexpr std::size_t kFullSplitPartSize = 1400;

// Requests. Those shown ending in a NUL carry it on the wire.
inline constexpr std::string_view kInfoStringQuery{
    "\xFF\xFF\xFF\xFF"
    "infostring\0",
    15};
inline constexpr std::string_view kEngineInfoQuery{
    "\xFF\xFF\xFF\xFF"
    "TSource Engine Query\0",
    25};
inline constexpr std::string_view kPlayersProbe{
    "\xFF\xFF\xFF\xFF"
    "U\0",
    6};
inline constexpr std::string_view kPlayersChallengeProbe{
    "\xFF\xFF\xFF\xFF"
    "USource Engine Query\0",
    25};
inline constexpr std::string_view kPlayersQuery{
    "\xFF\xFF\xFF\xFF"
    "players\0",
    12};
inline constexpr std::string_view kRulesChallengeProbe{
    "\xFF\xFF\xFF\xFF"
    "VSource Engine Query\0",
    25};
inline constexpr std::string_view kRulesQuery{
    "\xFF\xFF\xFF\xFF"
    "rules\0",
    10};

// The five datagrams of a details request, in the order they are sent.
inline constexpr std::array<std::string_view, 5> kDetailsRequests{
    kPlayersProbe, kPlayersChallengeProbe, kPlayersQuery, kRulesChallengeProbe, kRulesQuery};

using ChallengeBytes = std::array<char, 4>;

// FF FF FF FF 'U' c0 c1 c2 c3 and FF FF FF FF 'V' c0 c1 c2 c3.
std::string PlayersRequestWithChallenge(const ChallengeBytes& challenge);
std::string RulesRequestWithChallenge(const ChallengeBytes& challenge);
// The engine info query with the server's challenge appended (29 bytes).
std::string EngineInfoQueryWithChallenge(const ChallengeBytes& challenge);

enum class ReplyKind {
    Unknown,
    Rules,            // a rules reply in one datagram
    SplitRulesFirst,  // the first part of a rules reply split over datagrams
    SplitPart,        // any other part of a split reply
    Challenge,
    Players,
    SourceInfo,   // 'I'
    InfoString,   // 'i'
    GoldSrcInfo,  // 'm'
};

// What a datagram is, tested in the protocol's order: split parts first, then
// the type byte at offset 4.
ReplyKind ClassifyReply(std::string_view datagram);

// Size of the split header in front of a split reply's first part: 9 for
// GoldSrc, 10 for early Source, 12 for Source with its part size field; 0 when
// the datagram is not the first part of a split rules reply.
std::size_t SplitRulesHeaderSize(std::string_view datagram);

// Bytes 5 to 8 of a challenge reply; nothing when the reply is shorter.
std::optional<ChallengeBytes> ChallengeOf(std::string_view datagram);

}  // namespace vistral
