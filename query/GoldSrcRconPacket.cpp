/*
 * Builds and parses console datagrams as plain functions over text, with no socket and no state
 * between calls. The number parsed from a challenge answer goes into the commands built next; the
 * text cut from an output datagram goes to the classifier. A datagram of the wrong form gives
 * nullopt.
 */
#include "query/GoldSrcRconPacket.h"

#include <algorithm>

namespace vistral {
namespace {

constexpr std::string_view kPrefix = "\xFF\xFF\xFF\xFF";
constexpr std::string_view kChallengeAnswer = "challenge rcon ";
constexpr std::size_t kMostChallengeDigits = 20;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view TrimmedStart(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

}  // namespace

std::optional<std::string> ParseGoldSrcRconChallenge(std::string_view datagram) {
    if (!datagram.starts_with(kPrefix)) {
        return std::nullopt;
    }
    std::string_view rest = datagram.substr(kPrefix.size());
    if (!rest.starts_with(kChallengeAnswer)) {
        return std::nullopt;
    }
    rest.remove_prefix(kChallengeAnswer.size());
    // Counts the leading digits: "challenge rcon 123\n" gives 3 and leaves "\n" as the tail. The
    // number stays text, so it cannot overflow and keeps its leading zeros.
    const std::size_t digits = std::find_if_not(rest.begin(), rest.end(), IsDigit) - rest.begin();
    if (digits == 0 || digits > kMostChallengeDigits) {
        return std::nullopt;
    }
    // Only line ends and NULs may follow: anything else is no answer of ours.
    const std::string_view tail = rest.substr(digits);
    // The length 4 is needed: without it the set would end at its NUL, and a NUL or space after
    // the number would be refused.
    if (tail.find_first_not_of(std::string_view("\r\n\0 ", 4)) != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(rest.substr(0, digits));
}

std::string GoldSrcRconCommand(std::string_view challenge, std::string_view password,
                               std::string_view command) {
    std::string datagram(kPrefix);
    datagram.append("rcon ").append(challenge).append(" \"").append(password).append("\" ");
    datagram.append(command);
    return datagram;
}

std::optional<std::string_view> GoldSrcRconText(std::string_view datagram) {
    if (datagram.size() <= kPrefix.size() || !datagram.starts_with(kPrefix) ||
        datagram[kPrefix.size()] != 'l') {
        return std::nullopt;
    }
    const std::string_view text = datagram.substr(kPrefix.size() + 1);
    // Without a NUL, find gives npos and min turns that into the full size. The view points into
    // the caller's datagram and must not outlive it.
    return text.substr(0, std::min(text.find('\0'), text.size()));
}

GoldSrcRconVerdict ClassifyGoldSrcRconText(std::string_view text) {
    text = TrimmedStart(text);
    if (text.starts_with("Bad rcon_password")) {
        return GoldSrcRconVerdict::BadPassword;
    }
    if (text.starts_with("Bad challenge")) {
        return GoldSrcRconVerdict::BadChallenge;
    }
    return GoldSrcRconVerdict::Output;
}

}  // namespace vistral
