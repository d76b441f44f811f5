/*
 * Turns a server address and an optional password into the command line that has Steam join the
 * game. Control runs from SteamArguments through SteamConnectAddress to IsHostAndPort, and a
 * refused address comes back up as an empty optional. An accepted address goes into the URL as it
 * stands, while the password may hold anything and is escaped first.
 */
#include "launch/SteamLaunch.h"

#include <charconv>

namespace vistral::launch {
namespace {

bool IsUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool IsHostCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
}

// HOST:PORT with a host that reads as nothing but a host and a port of 1 to 65535.
bool IsHostAndPort(std::string_view address) {
    // The last colon splits the text, so in "a:b:27015" the host is "a:b" and its own colon fails
    // the character check.
    const auto colon = address.rfind(':');
    if (colon == std::string_view::npos || colon == 0) {
        return false;
    }
    const std::string_view host = address.substr(0, colon);
    const std::string_view port = address.substr(colon + 1);
    for (const char c : host) {
        if (!IsHostCharacter(c)) {
            return false;
        }
    }
    // Reading front() is fine here: a colon at position 0 has already returned.
    if (host.front() == '-' || host.front() == '.' || port.empty() || port.size() > 5) {
        return false;
    }
    unsigned number = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    // Parsing stops at the first non-digit, so "27015x" leaves `end` short of the text's end and
    // is refused.
    return error == std::errc{} && end == port.data() + port.size() && number >= 1 &&
           number <= 65535;
}

}  // namespace

std::string PercentEncoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size() * 3);
    for (const char c : text) {
        if (IsUnreserved(c)) {
            encoded += c;
        } else {
            // Through a signed char, bytes from 0x80 up would give a negative index into kHex.
            // 0xE9 becomes "%E9".
            const auto byte = static_cast<unsigned char>(c);
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

std::optional<std::string> SteamConnectAddress(const std::string& address,
                                               const std::optional<std::string>& password) {
    if (!IsHostAndPort(address)) {
        return std::nullopt;
    }
    std::string text = "steam://connect/" + address;
    // A password that is set but empty still adds the slash.
    if (password) {
        text += '/';
        text += PercentEncoded(*password);
    }
    return text;
}

std::optional<std::vector<std::string>> SteamArguments(const std::string& steamPath,
                                                       const std::string& address,
                                                       const std::optional<std::string>& password) {
    auto connect = SteamConnectAddress(address, password);
    if (!connect) {
        return std::nullopt;
    }
    return std::vector<std::string>{steamPath.empty() ? std::string(kSteamProgram) : steamPath,
                                    std::move(*connect)};
}

}  // namespace vistral::launch
