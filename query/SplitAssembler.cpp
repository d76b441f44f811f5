#include "query/SplitAssembler.h"

#include <bzlib.h>

#include <algorithm>
#include <limits>

namespace vistral {
namespace {

constexpr std::string_view kSplitPrefix{"\xFE\xFF\xFF\xFF", 4};
constexpr std::string_view kSinglePrefix{"\xFF\xFF\xFF\xFF", 4};
constexpr std::string_view kBzip2Magic{"BZh"};
constexpr std::size_t kIdOffset = 4;
constexpr std::size_t kIdSize = 4;
constexpr std::size_t kGoldSrcHeader = 9;
constexpr std::size_t kEarlySourceHeader = 10;
constexpr std::size_t kSourceHeader = 12;
// The decompressed size and its CRC32 before a compressed reply's data.
constexpr std::size_t kCompressedPreamble = 8;

std::uint8_t At(std::string_view bytes, std::size_t offset) {
    return static_cast<std::uint8_t>(bytes[offset]);
}

std::uint32_t ReadUint32LE(std::string_view bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= std::uint32_t{At(bytes, i)} << (8 * i);
    }
    return value;
}

struct Numbering {
    std::size_t number;
    std::size_t total;
};

// GoldSrc packs the part number and the total into the nibbles of byte 8;
// Source gives the total in byte 8 and the number in byte 9.
std::optional<Numbering> NumberOf(std::string_view part, std::size_t header) {
    if (part.size() < header) {
        return std::nullopt;
    }
    if (header == kGoldSrcHeader) {
        return Numbering{static_cast<std::size_t>(At(part, 8) >> 4),
                         static_cast<std::size_t>(At(part, 8) & 0x0F)};
    }
    return Numbering{At(part, 9), At(part, 8)};
}

bool IsPlayersOrRules(std::string_view payload) {
    return payload.size() > kSinglePrefix.size() && payload.starts_with(kSinglePrefix) &&
           (payload[4] == 'D' || payload[4] == 'E');
}

bool IsCompressedId(std::string_view part) {
    return (At(part, kIdOffset + kIdSize - 1) & 0x80) != 0;
}

struct FirstPart {
    std::size_t header;
    bool compressed;
};

// Only a reply's first part tells its header form: the one under which the
// part is numbered 0 and its payload opens a players or rules reply (or, for a
// compressed one, the bzip2 data after the size and CRC).
std::optional<FirstPart> FirstPartForm(std::string_view part) {
    for (const std::size_t header : {kSourceHeader, kEarlySourceHeader, kGoldSrcHeader}) {
        const auto numbering = NumberOf(part, header);
        if (!numbering || numbering->number != 0) {
            continue;
        }
        const std::string_view payload = part.substr(header);
        if (IsPlayersOrRules(payload)) {
            return FirstPart{header, false};
        }
        // Only Source compresses, and it says so in the id's top bit.
        if (header != kGoldSrcHeader && IsCompressedId(part) &&
            payload.substr(std::min(kCompressedPreamble, payload.size()))
                .starts_with(kBzip2Magic)) {
            return FirstPart{header, true};
        }
    }
    return std::nullopt;
}

std::uint32_t Crc32(std::string_view bytes) {
    static const auto kTable = [] {
        std::array<std::uint32_t, 256> table{};
        for (std::uint32_t n = 0; n < table.size(); ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            }
            table[n] = c;
        }
        return table;
    }();
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char byte : bytes) {
        crc = kTable[(crc ^ static_cast<std::uint8_t>(byte)) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFU;
}

// The decompressed size and CRC32, then the bzip2 data. Nothing unless the data
// gives exactly that many bytes with that CRC, and the size is sane.
std::optional<std::string> Decompress(std::string_view stream) {
    if (stream.size() < kCompressedPreamble) {
        return std::nullopt;
    }
    const std::uint32_t size = ReadUint32LE(stream);
    const std::uint32_t crc = ReadUint32LE(stream.substr(4));
    const std::string_view data = stream.substr(kCompressedPreamble);
    // A bzip2 stream starts with "BZh" and its block size, '1' to '9': anything
    // else is refused before the output and bzlib's tables are allocated.
    const bool bzip2 =
        data.size() >= 4 && data.starts_with("BZh") && data[3] >= '1' && data[3] <= '9';
    if (!bzip2 || size == 0 || size > SplitAssembler::kLargestReply ||
        data.size() > std::numeric_limits<unsigned int>::max()) {
        return std::nullopt;
    }
    std::string out(size, '\0');
    unsigned int outSize = size;
    // bzlib reads its source only; its interface just lacks the const.
    const int result =
        BZ2_bzBuffToBuffDecompress(out.data(), &outSize, const_cast<char*>(data.data()),
                                   static_cast<unsigned int>(data.size()), 0, 0);
    if (result != BZ_OK || outSize != size || Crc32(out) != crc) {
        return std::nullopt;
    }
    return out;
}

std::size_t KindIndex(std::string_view reply) {
    return reply[4] == 'D' ? 0 : 1;
}

}  // namespace

SplitAssembler::Clock::time_point SplitAssembler::Assembly::Deadline() const {
    return std::min(latest + kPartWait, born + kLongestLife);
}

std::optional<std::string> SplitAssembler::Build(const Assembly& assembly, bool whole) {
    if (!assembly.layout) {
        return std::nullopt;
    }
    const Layout& layout = *assembly.layout;
    std::vector<std::optional<std::string_view>> slots(layout.total);
    for (const std::string& part : assembly.parts) {
        const auto numbering = NumberOf(part, layout.header);
        if (numbering && numbering->total == layout.total && numbering->number < layout.total &&
            !slots[numbering->number]) {
            slots[numbering->number] = std::string_view(part).substr(layout.header);
        }
    }
    const bool complete =
        std::all_of(slots.begin(), slots.end(), [](const auto& slot) { return slot.has_value(); });
    if (whole ? !complete : layout.compressed) {
        return std::nullopt;
    }
    std::string joined;
    for (const auto& slot : slots) {
        if (!slot) {
            break;  // a gap: what follows it cannot be joined on
        }
        joined += *slot;
    }
    if (layout.compressed) {
        auto reply = Decompress(joined);
        if (!reply || !IsPlayersOrRules(*reply)) {
            return std::nullopt;
        }
        return reply;
    }
    return joined;
}

std::optional<SplitAssembler::Reply> SplitAssembler::Add(std::string_view datagram,
                                                         const Endpoint& sender,
                                                         const std::optional<Endpoint>& target,
                                                         Clock::time_point now) {
    DropOthersThan(target);
    if (!target || sender != *target || datagram.size() < kGoldSrcHeader ||
        !datagram.starts_with(kSplitPrefix)) {
        return std::nullopt;
    }
    const std::string_view id = datagram.substr(kIdOffset, kIdSize);
    // A reply whose time is up takes no more parts; Expire ends it.
    auto it = std::find_if(assemblies_.begin(), assemblies_.end(), [&](const Assembly& a) {
        return a.sender == sender && a.id == id && now < a.Deadline();
    });
    if (it == assemblies_.end()) {
        if (assemblies_.size() == kMostReplies) {
            assemblies_.erase(std::min_element(
                assemblies_.begin(), assemblies_.end(),
                [](const Assembly& a, const Assembly& b) { return a.born < b.born; }));
        }
        assemblies_.push_back(Assembly{sender, std::string(id), now, now, {}, {}, 0});
        it = std::prev(assemblies_.end());
    }
    Assembly& assembly = *it;
    // A part that repeats one already kept (same numbering bytes) adds nothing.
    const auto numberingBytes = [](std::string_view part) { return part.substr(8, 2); };
    const bool repeated = std::any_of(
        assembly.parts.begin(), assembly.parts.end(),
        [&](const std::string& part) { return numberingBytes(part) == numberingBytes(datagram); });
    if (repeated || assembly.parts.size() == kMostParts ||
        assembly.bytes + datagram.size() > kLargestReply) {
        return std::nullopt;
    }
    assembly.parts.emplace_back(datagram);
    assembly.bytes += datagram.size();
    assembly.latest = now;

    if (!assembly.layout) {
        if (const auto first = FirstPartForm(datagram)) {
            const std::size_t total = NumberOf(datagram, first->header)->total;
            if (total == 0 || total > kMostParts) {
                assemblies_.erase(it);
                return std::nullopt;
            }
            assembly.layout = Layout{first->header, first->compressed, total};
        }
    }
    if (!assembly.layout) {
        return std::nullopt;
    }
    const bool complete = [&] {
        std::vector<bool> seen(assembly.layout->total);
        for (const std::string& part : assembly.parts) {
            const auto numbering = NumberOf(part, assembly.layout->header);
            if (numbering && numbering->total == assembly.layout->total &&
                numbering->number < seen.size()) {
                seen[numbering->number] = true;
            }
        }
        return std::all_of(seen.begin(), seen.end(), [](bool s) { return s; });
    }();
    if (!complete) {
        return std::nullopt;
    }
    auto bytes = Build(assembly, true);
    assemblies_.erase(it);  // whole or refused (a bad size or CRC), it is over
    if (!bytes || !IsPlayersOrRules(*bytes)) {
        return std::nullopt;
    }
    Reply reply{sender, std::move(*bytes), true};
    Remember(reply, now);
    return reply;
}

void SplitAssembler::Remember(const Reply& reply, Clock::time_point now) {
    lastWhole_[KindIndex(reply.bytes)] = Delivered{reply.sender, now};
}

void SplitAssembler::DropOthersThan(const std::optional<Endpoint>& target) {
    std::erase_if(assemblies_, [&](const Assembly& a) { return !target || a.sender != *target; });
}

std::vector<SplitAssembler::Reply> SplitAssembler::Expire(const std::optional<Endpoint>& target,
                                                          Clock::time_point now) {
    DropOthersThan(target);
    std::vector<Reply> replies;
    std::erase_if(assemblies_, [&](const Assembly& a) {
        if (now < a.Deadline()) {
            return false;
        }
        auto bytes = Build(a, false);
        if (bytes && IsPlayersOrRules(*bytes)) {
            // A whole reply of the same round (given since this one began, or
            // shortly before) says more than this one's start.
            const auto& whole = lastWhole_[KindIndex(*bytes)];
            if (!(whole && whole->sender == a.sender && whole->at + kLongestLife >= a.born)) {
                replies.push_back(Reply{a.sender, std::move(*bytes), false});
            }
        }
        return true;
    });
    return replies;
}

std::optional<SplitAssembler::Clock::duration> SplitAssembler::TimeLeft(
    Clock::time_point now) const {
    if (assemblies_.empty()) {
        return std::nullopt;
    }
    Clock::time_point next = Clock::time_point::max();
    for (const Assembly& a : assemblies_) {
        next = std::min(next, a.Deadline());
    }
    return std::max(Clock::duration::zero(), next - now);
}

std::optional<std::string> SplitAssembler::Join(const std::vector<std::string_view>& parts) {
    if (parts.empty()) {
        return std::nullopt;
    }
    // All parts must belong to one reply: the same sender stands in for all.
    const Endpoint sender{};
    SplitAssembler assembler;
    const Clock::time_point now{};
    std::optional<Reply> reply;
    for (const std::string_view part : parts) {
        if (reply || part.size() < kGoldSrcHeader ||
            part.substr(kIdOffset, kIdSize) != parts.front().substr(kIdOffset, kIdSize)) {
            return std::nullopt;  // a part left over, or one of another reply
        }
        reply = assembler.Add(part, sender, sender, now);
    }
    if (!reply) {
        return std::nullopt;
    }
    return std::move(reply->bytes);
}

}  // namespace vistral
