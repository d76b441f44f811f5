/*
 * Turns server text into map names and player names into kick commands. ParseMapList cuts the
 * output into lines, takes each line's last word and keeps it if it ends in .bsp and passes the
 * length and character checks. KickCommand refuses a name it cannot quote and never alters one.
 */
#include "query/RconCommands.h"

#include <algorithm>
#include <set>

namespace vistral {
namespace {

constexpr std::size_t kLongestMapName = 64;
constexpr std::string_view kMapSuffix = ".bsp";

bool MapNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == '+';
}

bool EndsWithBsp(std::string_view word) {
    // A bare ".bsp" is refused too, since it would leave an empty map name.
    if (word.size() <= kMapSuffix.size()) {
        return false;
    }
    const std::string_view tail = word.substr(word.size() - kMapSuffix.size());
    return std::equal(tail.begin(), tail.end(), kMapSuffix.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

// The line's last word.
std::string_view LastWord(std::string_view line) {
    constexpr std::string_view kSpace = " \t\r";
    // Trailing blanks go first, so the '\r' of a "\r\n" line end does not hide the suffix.
    const std::size_t end = line.find_last_not_of(kSpace);
    if (end == std::string_view::npos) {
        return {};
    }
    line = line.substr(0, end + 1);
    const std::size_t start = line.find_last_of(kSpace);
    return start == std::string_view::npos ? line : line.substr(start + 1);
}

}  // namespace

std::vector<std::string> ParseMapList(std::string_view output) {
    std::vector<std::string> maps;
    std::set<std::string, std::less<>> seen;
    while (!output.empty()) {
        const std::size_t end = std::min(output.find('\n'), output.size());
        const std::string_view word = LastWord(output.substr(0, end));
        // The last line may lack a newline; then end + 1 passes the end, and remove_prefix must
        // not be given more than the size.
        output.remove_prefix(std::min(end + 1, output.size()));
        if (!EndsWithBsp(word)) {
            continue;
        }
        const std::string_view name = word.substr(0, word.size() - kMapSuffix.size());
        if (name.size() > kLongestMapName ||
            !std::all_of(name.begin(), name.end(), MapNameCharacter)) {
            continue;
        }
        // The set spots repeats while the vector keeps the listed order. Names differing in case
        // count as different maps.
        if (seen.insert(std::string(name)).second) {
            maps.emplace_back(name);
        }
    }
    return maps;
}

std::optional<std::string> KickCommand(std::string_view playerName) {
    const bool unsafe = std::any_of(playerName.begin(), playerName.end(), [](char c) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        return c == '"' || c == ';' || byte < 0x20 || byte == 0x7F;
    });
    if (playerName.empty() || unsafe) {
        return std::nullopt;
    }
    return "kick \"" + std::string(playerName) + "\"";
}

}  // namespace vistral
