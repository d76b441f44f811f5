/*
 * Builds the bytes of outgoing packets and cuts a received byte stream back into packets. Feed
 * appends to the buffer and Next reads from start_, the first byte not yet taken. After one bad
 * size both stop working for good, so a new connection needs a new reader.
 */
#include "query/SourceRconPacket.h"

#include <algorithm>

namespace vistral {
namespace {

void PutInt32(std::string& out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out += static_cast<char>((bits >> shift) & 0xFF);
    }
}

// The caller makes sure that four bytes exist from `at`. The cast to uint8_t keeps bytes from 0x80
// up from being sign-extended.
std::int32_t Int32At(std::string_view bytes, std::size_t at) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        bits |= std::uint32_t{static_cast<std::uint8_t>(bytes[at + i])} << (8 * i);
    }
    return static_cast<std::int32_t>(bits);
}

}  // namespace

std::string EncodeSourceRconPacket(std::int32_t id, std::int32_t type, std::string_view body) {
    std::string packet;
    packet.reserve(body.size() + 14);
    // The size counts id, type and both NULs (4 + 4 + 2) but not itself: "abc" gives 13, in a
    // packet of 17 bytes.
    PutInt32(packet, static_cast<std::int32_t>(body.size() + 10));
    PutInt32(packet, id);
    PutInt32(packet, type);
    packet += body;
    packet += '\0';
    packet += '\0';
    return packet;
}

void SourceRconReader::Feed(std::string_view bytes) {
    if (malformed_) {
        return;
    }
    // Taken packets are dropped before more is kept, so the buffer holds one
    // unfinished packet and the new bytes, never the stream's history.
    if (start_ > 0) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_ += bytes;
}

SourceRconReader::Status SourceRconReader::Next(SourceRconPacket& packet) {
    if (malformed_) {
        return Status::Malformed;
    }
    const std::string_view rest = std::string_view(buffer_).substr(start_);
    if (rest.size() < 4) {
        return Status::NeedMore;
    }
    const std::int32_t size = Int32At(rest, 0);
    // Checked before waiting for the body; a negative size fails here too, so the cast below
    // cannot wrap.
    if (size < kSourceRconMinSize || size > kSourceRconAcceptedSize) {
        malformed_ = true;
        buffer_.clear();
        start_ = 0;
        return Status::Malformed;
    }
    const auto whole = static_cast<std::size_t>(size) + 4;
    // Nothing is taken yet: the same size is read again after the next Feed.
    if (rest.size() < whole) {
        return Status::NeedMore;
    }
    packet.id = Int32At(rest, 4);
    packet.type = Int32At(rest, 8);
    const std::string_view body = rest.substr(12, whole - 12);
    // With size 13 the body is 5 bytes, "abc" and two NULs, and is cut to "abc".
    packet.body.assign(body.substr(0, std::min(body.find('\0'), body.size())));
    start_ += whole;
    return Status::Packet;
}

}  // namespace vistral
