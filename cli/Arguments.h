#pragma once
// Command-line checks shared by the commands.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vistral::cli {

// A bad command line: its message names the problem; exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct HostPort {
    std::string host;
    std::uint16_t port = 0;
    std::string Text() const { return host + ":" + std::to_string(port); }
};

// "host:port" with a port from 1 to 65535; nothing when malformed.
std::optional<HostPort> ParseHostPort(std::string_view text);

}  // namespace vistral::cli
