#pragma once
// The remote console's common words: what a command gave back, how it failed,
// and the bounds every console session keeps to.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace vistral {

enum class RconProtocol { GoldSrc, Source };

// Why a console step failed. Each has its own kind, so a window can word it
// (and a script can test it) without reading the message.
enum class RconError {
    None,
    BadPassword,       // the server said the password is wrong
    ChallengeRefused,  // GoldSrc: no challenge, or the one asked for was refused
    TimedOut,          // no answer (or no end of the answer) within the limit
    TooManyFailures,   // wrong passwords lately: the engine waits before trying again
    ConnectFailed,     // Source: the TCP connection could not be made
    Closed,            // the server closed the connection
    Malformed,         // a packet the protocol does not allow (its size, say)
    Cancelled,         // stopped from another thread
    BadInput,          // a password or command that cannot be sent as it is
};

// A short stable name of the kind, e.g. "bad_password", for JSON and logs.
std::string_view RconErrorName(RconError error);

struct RconResult {
    std::string output;  // the server's text, bytes as sent, possibly cut
    RconError error = RconError::None;
    std::string message;  // why, for people; never holds the password
    bool ok() const { return error == RconError::None; }
};

// Time limits and the output bound. The defaults suit a LAN; tests shorten them.
struct RconLimits {
    std::chrono::milliseconds connect{3000};
    // Challenge (GoldSrc) or authentication (Source).
    std::chrono::milliseconds auth{3000};
    // One command, from sending it to the end of its output: a server that
    // streams for ever is cut off here.
    std::chrono::milliseconds command{8000};
    // GoldSrc output has no end marker: it ends when the server is quiet this long.
    std::chrono::milliseconds quiet{300};
    std::size_t maxOutput = 1 << 20;
};

// Appended to output cut at RconLimits::maxOutput.
inline constexpr std::string_view kOutputCutMark = "\xE2\x80\xA6output cut";

// The longest password or command the protocols carry in one packet.
inline constexpr std::size_t kMaxRconText = 4000;

}  // namespace vistral
