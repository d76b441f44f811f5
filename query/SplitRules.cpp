/*
 * Collects the rules text of one split reply at a time, in slots indexed by part number. First
 * starts a reply and sets its header size, id and sender; Later fills further slots only for a
 * reply already started. Either returns the text when no slot is left empty, while Expire gives up
 * waiting and returns what can be joined.
 */
#include "query/SplitRules.h"

#include <algorithm>
#include <cstdint>

#include "query/Details.h"
#include "query/Packets.h"

namespace vistral {
namespace {

constexpr std::size_t kGoldSrcHeader = 9;
constexpr std::size_t kMostParts = 16;

struct PartNumber {
    std::size_t number;
    std::size_t total;
};

// GoldSrc packs the part number and the total into the nibbles of byte 8; Source
// gives the total in byte 8 and the number in byte 9.
std::optional<PartNumber> NumberOf(std::string_view datagram, std::size_t header) {
    if (datagram.size() < header) {
        return std::nullopt;
    }
    const auto byte8 = static_cast<std::uint8_t>(datagram[8]);
    if (header == kGoldSrcHeader) {
        // For example, 0x23 is part 2 of 3.
        return PartNumber{static_cast<std::size_t>(byte8 >> 4),
                          static_cast<std::size_t>(byte8 & 0x0F)};
    }
    return PartNumber{static_cast<std::uint8_t>(datagram[9]), byte8};
}

}  // namespace

std::optional<std::string> SplitRules::First(std::string_view datagram, const Endpoint& sender,
                                             Clock::time_point now) {
    const std::size_t header = SplitRulesHeaderSize(datagram);
    const auto number = NumberOf(datagram, header);
    if (header == 0 || !number) {
        return std::nullopt;
    }
    // Whatever was still pending is replaced, and its text is lost.
    pending_ = true;
    sender_ = sender;
    header_ = header;
    id_ = std::string(datagram.substr(4, 4));
    latest_ = now;
    // At least one slot, since part 0 is stored right below; a total above 16 is cut to 16, and
    // Later then refuses higher numbers.
    parts_.assign(std::clamp<std::size_t>(number->total, 1, kMostParts), std::nullopt);
    parts_[0] = RulesText(datagram);
    return Join();
}

std::optional<std::string> SplitRules::Later(std::string_view datagram, const Endpoint& sender,
                                             Clock::time_point now) {
    if (!pending_) {
        return std::nullopt;
    }
    const auto number = NumberOf(datagram, header_);
    // Number 0 is refused because only First fills slot 0.
    if (sender != sender_ || datagram.substr(4, 4) != id_ || !number || number->number == 0 ||
        number->number >= parts_.size()) {
        return std::nullopt;
    }
    latest_ = now;
    parts_[number->number] = RulesText(datagram, header_);
    return Join();
}

std::optional<std::string> SplitRules::Expire(Clock::time_point now) {
    // The wait runs from the latest part accepted, not from the first one.
    if (!pending_ || now - latest_ < kPartWait) {
        return std::nullopt;
    }
    return Take();
}

std::optional<SplitRules::Clock::duration> SplitRules::TimeLeft(Clock::time_point now) const {
    if (!pending_) {
        return std::nullopt;
    }
    // Zero once the time is up, never negative; Expire acts from that same moment.
    return std::max(Clock::duration::zero(), latest_ + kPartWait - now);
}

std::optional<std::string> SplitRules::Join() {
    if (!std::all_of(parts_.begin(), parts_.end(), [](const auto& p) { return p.has_value(); })) {
        return std::nullopt;
    }
    return Take();
}

// Ends the reply even with slots empty: with parts 0, 1 and 3 of 4 it gives 0 and 1 joined.
std::string SplitRules::Take() {
    std::string text;
    for (const auto& part : parts_) {
        if (!part) {
            break;  // a gap: what follows it cannot be joined on
        }
        text += *part;
    }
    pending_ = false;
    return text;
}

}  // namespace vistral
