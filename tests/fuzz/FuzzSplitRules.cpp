// Split rules replies put back together from arbitrary datagrams, routed the
// way the listener routes them: first parts to First, other parts to Later.
// Input: datagrams one after the other, each led by a length byte and a byte
// whose low bit picks one of two senders.

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "query/Details.h"
#include "query/Packets.h"
#include "query/SplitRules.h"

namespace {

using namespace vistral;

void CheckText(const std::optional<std::string>& text, std::string_view firstPart) {
    if (!text) {
        return;
    }
    // A joined reply always opens with its first part, taken whole.
    VISTRAL_FUZZ_CHECK(text->starts_with(RulesText(firstPart)));
    for (const Rule& rule : DecodeRules(*text)) {
        VISTRAL_FUZZ_CHECK(rule.name.find('\\') == std::string::npos);
        VISTRAL_FUZZ_CHECK(rule.value.find('\\') == std::string::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Endpoint senders[] = {{htonl(INADDR_LOOPBACK), 27015}, {htonl(0x7F000002), 27016}};
    SplitRules split;
    SplitRules::Clock::time_point now{};
    std::string firstPart;

    std::size_t p = 0;
    while (p + 2 <= size) {
        const std::size_t length = std::min<std::size_t>(data[p], size - p - 2);
        const Endpoint& sender = senders[data[p + 1] & 1];
        now += std::chrono::milliseconds(data[p + 1] >> 1);
        // Each datagram in a buffer of its own size, so a read past its end is seen.
        const auto buffer = std::make_unique<char[]>(length);
        std::memcpy(buffer.get(), data + p + 2, length);
        const std::string_view datagram(buffer.get(), length);
        p += 2 + length;

        switch (ClassifyReply(datagram)) {
            case ReplyKind::SplitRulesFirst:
                firstPart = datagram;
                CheckText(split.First(datagram, sender, now), firstPart);
                break;
            case ReplyKind::SplitPart:
                CheckText(split.Later(datagram, sender, now), firstPart);
                break;
            default:
                break;
        }
        if (const auto left = split.TimeLeft(now)) {
            VISTRAL_FUZZ_CHECK(*left <= SplitRules::kPartWait);
        }
    }
    CheckText(split.Expire(now + SplitRules::kPartWait), firstPart);
    VISTRAL_FUZZ_CHECK(!split.TimeLeft(now));
    return 0;
}
