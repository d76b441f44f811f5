#pragma once
// Joining a server through Steam: Steam starts the game itself, told the
// server (and its password) by one steam://connect address.

#include <optional>
#include <string>
#include <vector>

namespace vistral::launch {

// Used when no steam path is set: found on PATH.
inline constexpr char kSteamProgram[] = "steam";

// steam://connect/HOST:PORT, with /PASSWORD when the server asked for one.
// The password goes as typed: Steam reads it back as it stands.
std::string SteamConnectAddress(const std::string& address,
                                const std::optional<std::string>& password);

// The program (`steamPath`, else kSteamProgram) and the address as its one argument.
std::vector<std::string> SteamArguments(const std::string& steamPath, const std::string& address,
                                        const std::optional<std::string>& password);

}  // namespace vistral::launch
