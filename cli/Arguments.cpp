/*
 * Turns words of the command line into checked values. ParseHostPort splits and checks the port,
 * returning nothing on bad text; ParseServerArgument adds the host checks and throws UsageError
 * instead. OptionValue fetches the word after an option, and ParseWait checks such a word as a
 * wait.
 */
#include "cli/Arguments.h"

#include <algorithm>
#include <charconv>

namespace vistral::cli {

std::optional<HostPort> ParseHostPort(std::string_view text) {
    // The last colon splits the text, so "a:b:80" yields host "a:b", which ParseServerArgument
    // then refuses for its colon.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        if (text.empty()) {
            return std::nullopt;
        }
        return HostPort{std::string(text), kDefaultPort};
    }
    if (colon == 0) {
        return std::nullopt;
    }
    const std::string_view portText = text.substr(colon + 1);
    unsigned port = 0;
    const auto [end, error] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // The end must be reached, or "80x" would pass as port 80. An empty port, as in "host:", fails
    // in from_chars.
    if (error != std::errc() || end != portText.data() + portText.size() || port == 0 ||
        port > 65535) {
        return std::nullopt;
    }
    return HostPort{std::string(text.substr(0, colon)), static_cast<std::uint16_t>(port)};
}

HostPort ParseServerArgument(std::string_view text, std::string_view what) {
    const auto server = ParseHostPort(text);
    const auto nameCharacter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == '.';
    };
    // front() needs a host that is not empty, which ParseHostPort guarantees whenever it returns
    // one.
    if (!server || server->host.size() > 253 || server->host.front() == '-' ||
        server->host.front() == '.' ||
        !std::all_of(server->host.begin(), server->host.end(), nameCharacter)) {
        throw UsageError(std::string(what) + ": not HOST[:PORT]: " + std::string(text));
    }
    return *server;
}

const std::string& OptionValue(const std::vector<std::string>& args, std::size_t& i) {
    if (i + 1 >= args.size()) {
        throw UsageError(args[i] + " needs a value");
    }
    return args[++i];
}

int ParseWait(const std::string& text) {
    int wait = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), wait);
    if (error != std::errc() || end != text.data() + text.size() || wait < 0 || wait > 600000) {
        throw UsageError("--wait: not a number of milliseconds from 0 to 600000: " + text);
    }
    return wait;
}

}  // namespace vistral::cli
