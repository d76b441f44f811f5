#pragma once
// The command line.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace fakehlds {

struct Options {
    std::string configPath;
    std::string readyPath;  // written once every socket is bound
    std::string statsPath;  // the request counters, rewritten while running
    std::chrono::milliseconds statsInterval{100};
    bool anyAddress = false;  // allow addresses outside 127.0.0.0/8
    bool verbose = false;     // one line on stderr per received datagram
};

inline constexpr std::string_view kUsage =
    "usage: fakehlds [--ready FILE] [--stats FILE] [--stats-interval MS] [--verbose]\n"
    "                [--any-address] CONFIG\n";

// Nothing, with `error` set, for a command line that cannot be used.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);

}  // namespace fakehlds
