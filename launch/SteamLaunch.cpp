#include "launch/SteamLaunch.h"

namespace vistral::launch {

std::string SteamConnectAddress(const std::string& address,
                                const std::optional<std::string>& password) {
    std::string text = "steam://connect/" + address;
    if (password) {
        text += "/" + *password;
    }
    return text;
}

std::vector<std::string> SteamArguments(const std::string& steamPath, const std::string& address,
                                        const std::optional<std::string>& password) {
    return {steamPath.empty() ? std::string(kSteamProgram) : steamPath,
            SteamConnectAddress(address, password)};
}

}  // namespace vistral::launch
