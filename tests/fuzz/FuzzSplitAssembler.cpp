// Split replies put back together from arbitrary datagrams, routed the way the
// listener routes them, with the details target moving between two servers.
// Input: datagrams one after the other, each led by its length (2 bytes,
// little-endian) and a control byte: bit 0 picks one of two senders, bit 1
// moves the target to the other server, the rest is the delay in ms before it.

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
#include "query/SplitAssembler.h"

namespace {

using namespace vistral;

void CheckReply(const SplitAssembler::Reply& reply, const Endpoint& target) {
    VISTRAL_FUZZ_CHECK(reply.sender == target);
    VISTRAL_FUZZ_CHECK(reply.bytes.size() <= SplitAssembler::kLargestReply);
    const ReplyKind kind = ClassifyReply(reply.bytes);
    VISTRAL_FUZZ_CHECK(kind == ReplyKind::Players || kind == ReplyKind::Rules);
    if (kind == ReplyKind::Players) {
        VISTRAL_FUZZ_CHECK(DecodePlayers(reply.bytes).size() <= 255);
    } else {
        for (const Rule& rule : DecodeRules(RulesText(reply.bytes))) {
            VISTRAL_FUZZ_CHECK(rule.name.find('\\') == std::string::npos);
            VISTRAL_FUZZ_CHECK(rule.value.find('\\') == std::string::npos);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Endpoint senders[] = {{htonl(INADDR_LOOPBACK), 27015}, {htonl(0x7F000002), 27016}};
    SplitAssembler assembler;
    SplitAssembler::Clock::time_point now{};
    std::size_t target = 0;
    std::vector<std::unique_ptr<char[]>> buffers;
    std::vector<std::string_view> datagrams;

    std::size_t p = 0;
    while (p + 3 <= size) {
        const std::size_t length =
            std::min<std::size_t>(data[p] | std::size_t{data[p + 1]} << 8, size - p - 3);
        const std::uint8_t control = data[p + 2];
        const Endpoint& sender = senders[control & 1];
        if ((control & 2) != 0) {
            target ^= 1;
        }
        now += std::chrono::milliseconds(control >> 2);
        // Each datagram in a buffer of its own size, so a read past its end is seen.
        buffers.push_back(std::make_unique<char[]>(length));
        std::memcpy(buffers.back().get(), data + p + 3, length);
        const std::string_view datagram(buffers.back().get(), length);
        datagrams.push_back(datagram);
        p += 3 + length;

        if (const auto reply = assembler.Add(datagram, sender, senders[target], now)) {
            VISTRAL_FUZZ_CHECK(reply->whole);
            CheckReply(*reply, senders[target]);
        }
        for (const auto& reply : assembler.Expire(senders[target], now)) {
            VISTRAL_FUZZ_CHECK(!reply.whole);
            CheckReply(reply, senders[target]);
        }
        VISTRAL_FUZZ_CHECK(assembler.Pending() <= SplitAssembler::kMostReplies);
        if (const auto left = assembler.TimeLeft(now)) {
            VISTRAL_FUZZ_CHECK(*left <= SplitAssembler::kPartWait);
        }
    }
    for (const auto& reply :
         assembler.Expire(senders[target], now + SplitAssembler::kLongestLife)) {
        CheckReply(reply, senders[target]);
    }
    VISTRAL_FUZZ_CHECK(assembler.Pending() == 0);
    VISTRAL_FUZZ_CHECK(!assembler.TimeLeft(now));

    // All the datagrams as the parts of one reply, as the command line takes them.
    if (const auto whole = SplitAssembler::Join(datagrams)) {
        CheckReply({Endpoint{}, *whole, true}, Endpoint{});
    }
    return 0;
}
