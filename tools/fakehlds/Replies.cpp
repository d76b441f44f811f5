/*
 * Turns a server's settings into the bytes of each reply and cuts long replies into numbered
 * parts. The reply builders append fields to a Datagram in the exact order a client reads them, so
 * moving a call changes the wire format. SplitReply works on any finished reply, first compressing
 * it if asked and then putting a header on each slice.
 */
#include "Replies.h"

#include <bzlib.h>

#include "Bytes.h"

namespace fakehlds {
namespace {

// The split prefix takes 4 bytes, the id 4, and the byte holding part number and count 1.
constexpr std::size_t kGoldSrcHeader = 9;
constexpr std::size_t kGoldSrcMaxParts = 15;  // the count must fit a nibble
// The part count is sent as a single byte.
constexpr std::size_t kSourceMaxParts = 255;

Datagram Reply(char type) {
    Datagram reply(kSinglePrefix);
    reply.Char(type);
    return reply;
}

std::uint8_t Bit(bool flag) {
    return flag ? 1 : 0;
}

// Joins the settings as backslash-separated keys and values, for example \password\1\secure\0.
std::string InfoText(const ServerConfig& s) {
    const std::pair<std::string_view, std::string> pairs[] = {
        {"address", s.Address()},
        {"hostname", s.name},
        {"map", s.map},
        {"gamedir", s.folder},
        {"description", s.description},
        {"protocol", std::to_string(s.protocol)},
        {"players", std::to_string(s.ReportedPlayers())},
        {"max", std::to_string(s.maxPlayers)},
        {"type", std::string(1, s.type)},
        {"os", std::string(1, s.os)},
        {"password", std::to_string(Bit(s.password))},
        {"secure", std::to_string(Bit(s.secure))},
    };
    std::string text;
    for (const auto& [key, value] : pairs) {
        text.append("\\").append(key).append("\\").append(value);
    }
    return text;
}

}  // namespace

std::string InfoStringReply(const ServerConfig& s) {
    return Datagram(kSinglePrefix).String("infostringresponse").String(InfoText(s)).Take();
}

std::string GoldSrcInfoReply(const ServerConfig& s) {
    Datagram d = Reply('m');
    d.String(s.Address()).String(s.name).String(s.map).String(s.folder).String(s.description);
    d.Byte(s.ReportedPlayers()).Byte(s.maxPlayers).Byte(s.protocol);
    d.Char(s.type).Char(s.os).Byte(Bit(s.password)).Byte(Bit(s.mod.has_value()));
    // The flag byte written just before tells the client whether this block follows; without a mod
    // the reply goes straight on to the secure byte.
    if (s.mod) {
        d.String(s.mod->link).String(s.mod->download).Byte(0);
        d.Int32(s.mod->version).Int32(s.mod->size).Byte(s.mod->serverOnly).Byte(s.mod->clientDll);
    }
    return d.Byte(Bit(s.secure)).Byte(s.bots).Take();
}

std::string SourceInfoReply(const ServerConfig& s) {
    Datagram d = Reply('I');
    d.Byte(s.protocol).String(s.name).String(s.map).String(s.folder).String(s.description);
    d.Int16(s.appId).Byte(s.ReportedPlayers()).Byte(s.maxPlayers).Byte(s.bots);
    d.Char(s.type).Char(s.os).Byte(Bit(s.password)).Byte(Bit(s.secure)).String(s.version);
    if (s.edf) {
        d.Byte(0);  // no extra data follows
    }
    return d.Take();
}

std::string ChallengeReply(const Challenge& challenge) {
    return Reply('A').Raw(std::string_view(challenge.data(), challenge.size())).Take();
}

std::string PlayersReply(const ServerConfig& s) {
    Datagram d = Reply('D');
    d.Byte(static_cast<std::uint8_t>(s.players.size()));
    for (std::size_t i = 0; i < s.players.size(); ++i) {
        // GoldSrc numbers its players from 1; Source sends 0 for every one.
        const bool numbered = s.personality != Personality::Source;
        // Invented play times that differ by position: the first player gets 7.5 minutes, sent as
        // 450 seconds, and the third 22.5, sent as 1350.
        const float minutes = static_cast<float>(i + 1) * 7.5f;
        d.Byte(static_cast<std::uint8_t>(numbered ? i + 1 : 0)).String(s.players[i].name);
        d.Int32(static_cast<std::uint32_t>(s.players[i].frags)).Float(minutes * 60.0f);
    }
    return d.Take();
}

std::string RulesReply(const ServerConfig& s) {
    Datagram d = Reply('E');
    d.Int16(static_cast<std::uint16_t>(s.rules.size()));
    for (const Rule& rule : s.rules) {
        d.String(rule.name).String(rule.value);
    }
    return d.Take();
}

// Works bit by bit from the low end, starting from all ones and inverting at the end. Empty input
// gives 0, and "123456789" gives 0xCBF43926.
std::uint32_t Crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char byte : bytes) {
        // The cast stops a negative char from being sign-extended into the upper 24 bits.
        crc ^= static_cast<std::uint8_t>(byte);
        for (int k = 0; k < 8; ++k) {
            crc = (crc & 1U) != 0 ? (crc >> 1) ^ 0xEDB88320U : crc >> 1;
        }
    }
    return ~crc;
}

namespace {

// The size, the CRC32, then the bzip2 data; empty if bzip2 fails.
std::string Compressed(std::string_view reply) {
    std::string in(reply);
    // bzip2 asks for room for the input plus 1% plus 600 bytes, since data that does not compress
    // grows: 5000 bytes get 5650.
    std::string out(in.size() + in.size() / 100 + 600, '\0');
    auto outSize = static_cast<unsigned int>(out.size());
    // outSize goes in as the room available and comes back as the length used.
    if (BZ2_bzBuffToBuffCompress(out.data(), &outSize, in.data(),
                                 static_cast<unsigned int>(in.size()), 9, 0, 0) != BZ_OK) {
        return {};
    }
    out.resize(outSize);
    Datagram d;
    // Size and checksum describe the uncompressed reply, so the receiver can check what it
    // unpacked.
    d.Int32(static_cast<std::uint32_t>(reply.size())).Int32(Crc32(reply)).Raw(out);
    return d.Take();
}

}  // namespace

std::vector<std::string> SplitReply(std::string_view reply, SplitForm form, std::uint32_t id,
                                    bool compress, std::size_t payload) {
    // Tested before compression, so a short reply goes out plain even when compress is set.
    if (reply.size() <= kMaxSingleReply) {
        return {std::string(reply)};
    }
    // Declared outside the block because reply is made to point into it and is read until the last
    // part is cut.
    std::string packed;
    if (compress) {
        packed = Compressed(reply);
        if (packed.empty()) {
            return {};
        }
        reply = packed;
        id |= 0x80000000U;
    }
    const bool goldSrc = form == SplitForm::GoldSrc;
    if (payload == 0) {
        // For GoldSrc this is 1400 - 9 = 1391 bytes.
        payload = goldSrc ? kGoldSrcPartSize - kGoldSrcHeader : kSourcePartPayload;
    }
    // Rounds up: 3000 bytes at 1391 each give 4390 / 1391 = 3 parts, while exactly 2782 give 2.
    const std::size_t total = (reply.size() + payload - 1) / payload;
    if (total > (goldSrc ? kGoldSrcMaxParts : kSourceMaxParts)) {
        return {};
    }
    std::vector<std::string> parts;
    for (std::size_t number = 0; number < total; ++number) {
        Datagram d(kSplitPrefix);
        d.Int32(id);
        if (goldSrc) {
            // The part number, from 0, sits in the high nibble and the count in the low one: the
            // second of 3 parts is 0x13.
            d.Byte(static_cast<std::uint8_t>(number << 4 | total));
        } else {
            d.Byte(static_cast<std::uint8_t>(total)).Byte(static_cast<std::uint8_t>(number));
            if (form == SplitForm::Source) {
                d.Int16(static_cast<std::uint16_t>(payload));
            }
        }
        // substr stops at the end of the reply, so the last part may be shorter: 218 bytes in the
        // 3000-byte case.
        parts.push_back(d.Raw(reply.substr(number * payload, payload)).Take());
    }
    return parts;
}

}  // namespace fakehlds
