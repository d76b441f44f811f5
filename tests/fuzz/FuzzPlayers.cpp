// The players reply decoder and the Cyrillic name conversion on arbitrary bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "query/Details.h"
#include "query/StandardOrder.h"

namespace {

using namespace vistral;

bool IsCyrillicLead(char c) {
    return c == '\xD0' || c == '\xD1';
}

void CheckConversion(std::string_view name) {
    const std::string converted = ConvertCyrillicName(name);
    // Each converted pair shrinks to one byte; nothing else changes length.
    VISTRAL_FUZZ_CHECK(converted.size() <= name.size());
    VISTRAL_FUZZ_CHECK(2 * converted.size() >= name.size());
    if (std::none_of(name.begin(), name.end(), IsCyrillicLead)) {
        VISTRAL_FUZZ_CHECK(converted == name);
    }
}

std::string OrderKey(const Player& player) {
    return player.name + '\xBF' + std::to_string(player.frags);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view datagram(reinterpret_cast<const char*>(data), size);
    CheckConversion(datagram);

    const std::vector<Player> players = DecodePlayers(datagram);
    if (size <= 5) {
        VISTRAL_FUZZ_CHECK(players.empty());
        return 0;
    }
    // Never more players than the count byte announces, nor than the datagram
    // can hold (a record is at least a terminator and a 4-byte score).
    VISTRAL_FUZZ_CHECK(players.size() <= static_cast<std::uint8_t>(datagram[5]));
    VISTRAL_FUZZ_CHECK(players.size() <= size / 5);
    std::size_t nameBytes = 0;
    for (const Player& player : players) {
        nameBytes += player.name.size();
    }
    VISTRAL_FUZZ_CHECK(nameBytes <= size);
    for (std::size_t i = 1; i < players.size(); ++i) {
        VISTRAL_FUZZ_CHECK(!StandardLess(OrderKey(players[i]), OrderKey(players[i - 1])));
    }
    return 0;
}
