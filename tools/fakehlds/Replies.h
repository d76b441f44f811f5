#pragma once
// The reply datagrams of one server, built from its settings.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Config.h"

namespace fakehlds {

// The 'i' reply to the info string query.
std::string InfoStringReply(const ServerConfig& server);
// The GoldSrc 'm' reply to the engine info query.
std::string GoldSrcInfoReply(const ServerConfig& server);
// The Source 'I' reply to the engine info query.
std::string SourceInfoReply(const ServerConfig& server);
// 'A' and the four challenge bytes.
std::string ChallengeReply(const Challenge& challenge);
// 'D': the players.
std::string PlayersReply(const ServerConfig& server);
// 'E': the rules, as one datagram however long.
std::string RulesReply(const ServerConfig& server);

// A reply longer than this goes out in parts.
inline constexpr std::size_t kMaxSingleReply = 1400;
// The parts of a split reply are at most this long, headers included.
inline constexpr std::size_t kGoldSrcPartSize = 1400;
inline constexpr std::size_t kSourcePartPayload = 1248;

// The datagrams that carry `reply`: itself when it fits, else its parts under
// split headers with request id `id`, in order. Compressed, the reply is
// bzip2 data after its size and CRC32, and the id has its top bit set. Empty
// when the form cannot number that many parts.
std::vector<std::string> SplitReply(std::string_view reply, SplitForm form, std::uint32_t id,
                                    bool compress = false, std::size_t payload = 0);

// `payload` is the bytes of the reply each part carries, 0 for the form's own.
// CRC-32 (IEEE), as compressed split replies carry it.
std::uint32_t Crc32(std::string_view bytes);

}  // namespace fakehlds
