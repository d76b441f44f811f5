// The GoldSrc console's reply readers and the one-click helpers on arbitrary
// bytes: a challenge is only digits, output never reaches past the datagram,
// a map list holds only plain names and a kick only a quotable name.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "query/GoldSrcRconPacket.h"
#include "query/RconCommands.h"

namespace {

using namespace vistral;

bool PlainMapCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == '+';
}

bool Unquotable(char c) {
    // Compared as unsigned, because where char is signed the bytes from 0x80 up would be negative
    // and count as control characters, making every UTF-8 name unquotable.
    const auto byte = static_cast<unsigned char>(c);
    return c == '"' || c == ';' || byte < 0x20 || byte == 0x7F;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view datagram(reinterpret_cast<const char*>(data), size);

    if (const auto challenge = ParseGoldSrcRconChallenge(datagram)) {
        VISTRAL_FUZZ_CHECK(!challenge->empty() && challenge->size() <= 20);
        VISTRAL_FUZZ_CHECK(std::all_of(challenge->begin(), challenge->end(),
                                       [](char c) { return c >= '0' && c <= '9'; }));
        VISTRAL_FUZZ_CHECK(datagram.starts_with("\xFF\xFF\xFF\xFF"));
    }

    if (const auto text = GoldSrcRconText(datagram)) {
        // Five bytes come before the text: the four FF and one type byte.
        VISTRAL_FUZZ_CHECK(text->size() + 5 <= datagram.size());
        // The text must be a view into the datagram itself, so the pointers are compared and not
        // the contents.
        VISTRAL_FUZZ_CHECK(text->data() == datagram.data() + 5);
        VISTRAL_FUZZ_CHECK(text->find('\0') == std::string_view::npos);
        // The result is dropped; the call is here so that a crash inside it is found.
        ClassifyGoldSrcRconText(*text);
    }

    std::set<std::string> seen;
    for (const std::string& map : ParseMapList(datagram)) {
        VISTRAL_FUZZ_CHECK(!map.empty() && map.size() <= 64);
        VISTRAL_FUZZ_CHECK(std::all_of(map.begin(), map.end(), PlainMapCharacter));
        // Inserting a name already seen returns false, so a repeated map fails here.
        VISTRAL_FUZZ_CHECK(seen.insert(map).second);
        VISTRAL_FUZZ_CHECK(datagram.find(map) != std::string_view::npos);
    }

    const auto kick = KickCommand(datagram);
    const bool quotable =
        !datagram.empty() && std::none_of(datagram.begin(), datagram.end(), Unquotable);
    // Checked in both directions: refusing a quotable name fails just as accepting an unquotable
    // one does.
    VISTRAL_FUZZ_CHECK(kick.has_value() == quotable);
    if (kick) {
        VISTRAL_FUZZ_CHECK(*kick == "kick \"" + std::string(datagram) + "\"");
        // Both quotes belong to the command, as in kick "Bob"; a third would let the name end its
        // own quoting.
        VISTRAL_FUZZ_CHECK(std::count(kick->begin(), kick->end(), '"') == 2);
    }
    return 0;
}
