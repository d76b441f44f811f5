#pragma once
// The datagrams of the GoldSrc remote console over UDP: the challenge request
// and its answer, the command, and the 'l' datagrams that carry the output.

#include <optional>
#include <string>
#include <string_view>

namespace vistral {

inline constexpr std::string_view kGoldSrcRconChallengeRequest =
    "\xFF\xFF\xFF\xFF"
    "challenge rcon\n";

// The number of a "challenge rcon N" answer; nothing for anything else (a
// number of more than 20 digits included).
std::optional<std::string> ParseGoldSrcRconChallenge(std::string_view datagram);

// FF FF FF FF rcon <challenge> "<password>" <command>
std::string GoldSrcRconCommand(std::string_view challenge, std::string_view password,
                               std::string_view command);

// The text of an output datagram (FF FF FF FF 'l' text, up to a NUL);
// nothing for any other datagram.
std::optional<std::string_view> GoldSrcRconText(std::string_view datagram);

enum class GoldSrcRconVerdict { Output, BadPassword, BadChallenge };

// What the first output datagram of a command says: the server's refusals
// are texts of their own.
GoldSrcRconVerdict ClassifyGoldSrcRconText(std::string_view text);

}  // namespace vistral
