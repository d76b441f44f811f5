/*
 * Reads the arguments once from left to right over the defaults in Options, and gives up at the
 * first one that does not fit.
 */
#include "Options.h"

#include <charconv>

namespace fakehlds {

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option that lacks its value matches no branch below and ends as an unexpected
        // argument, as "--stats" does in last place.
        const bool hasValue = i + 1 < argc;
        if (arg == "--any-address") {
            options.anyAddress = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--ready" && hasValue) {
            options.readyPath = argv[++i];
        } else if (arg == "--stats" && hasValue) {
            options.statsPath = argv[++i];
        } else if (arg == "--stats-interval" && hasValue) {
            const std::string_view value = argv[++i];
            int ms = -1;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), ms);
            // The whole text must be a number: "100ms" stops at the "m" and is refused, while 0 is
            // accepted.
            if (ec != std::errc{} || end != value.data() + value.size() || ms < 0) {
                error = "--stats-interval needs a number of milliseconds";
                return std::nullopt;
            }
            options.statsInterval = std::chrono::milliseconds(ms);
        } else if (!arg.starts_with("--") && options.configPath.empty()) {
            // Only the first plain argument lands here; a second finds configPath filled and is
            // refused.
            options.configPath = arg;
        } else {
            error = "unexpected argument '" + std::string(arg) + "'";
            return std::nullopt;
        }
    }
    if (options.configPath.empty()) {
        error = "no config file given";
        return std::nullopt;
    }
    return options;
}

}  // namespace fakehlds
