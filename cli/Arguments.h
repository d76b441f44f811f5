#pragma once
// Command-line checks shared by the commands.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "query/Packets.h"

namespace vistral::cli {

// A bad command line: its message names the problem; exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A failure while running (a host that does not resolve, a file that cannot be
// read): its message says what failed; exit status 1, no usage text.
struct RunError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr std::uint16_t kDefaultPort = kDefaultServerPort;

struct HostPort {
    std::string host;
    std::uint16_t port = 0;
    std::string Text() const { return host + ":" + std::to_string(port); }
};

// "host" or "host:port" with a port from 1 to 65535 (27015 when left out);
// nothing when malformed.
std::optional<HostPort> ParseHostPort(std::string_view text);

// A server argument: ParseHostPort, with a host that is a dotted address or a
// host name (letters, digits, '-', '_' and '.', at most 253 characters, not
// starting with '-' or '.'). Throws UsageError "<what>: not HOST[:PORT]: <text>".
HostPort ParseServerArgument(std::string_view text, std::string_view what);

// The value after option `args[i]`, moving i on; throws when there is none.
const std::string& OptionValue(const std::vector<std::string>& args, std::size_t& i);

// A whole number of milliseconds from 0 to 600000, for --wait.
int ParseWait(const std::string& text);

}  // namespace vistral::cli
