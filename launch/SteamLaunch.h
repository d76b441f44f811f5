#pragma once
// Joining a server through Steam: Steam starts the game itself, told the
// server (and its password) by one steam://connect address.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistral::launch {

// Used when no steam path is set: found on PATH.
inline constexpr char kSteamProgram[] = "steam";

// Every byte but the unreserved ones (letters, digits, '-', '.', '_', '~') as
// %XX: nothing in it can end the part it stands in or start another.
std::string PercentEncoded(std::string_view text);

// steam://connect/HOST:PORT, with /PASSWORD when the server asked for one, its
// password percent-encoded. None when `address` is not a host (a dotted
// address or a name of letters, digits, '.' and '-') and a port.
std::optional<std::string> SteamConnectAddress(const std::string& address,
                                               const std::optional<std::string>& password);

// The program (`steamPath`, else kSteamProgram) and the address as its one
// argument; none when the address is not one.
std::optional<std::vector<std::string>> SteamArguments(const std::string& steamPath,
                                                       const std::string& address,
                                                       const std::optional<std::string>& password);

}  // namespace vistral::launch
