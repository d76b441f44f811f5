#pragma once
// Builds reply datagrams byte by byte for the decoder tests.

#include <cstdint>
#include <string>
#include <string_view>

namespace vistral::test {

class ReplyBuilder {
public:
    explicit ReplyBuilder(char type) : bytes_(4, '\xFF') { bytes_ += type; }

    ReplyBuilder& Text(std::string_view text) {
        bytes_ += text;
        bytes_ += '\0';
        return *this;
    }
    ReplyBuilder& Raw(std::string_view raw) {
        bytes_ += raw;
        return *this;
    }
    ReplyBuilder& Byte(std::uint8_t value) {
        bytes_ += static_cast<char>(value);
        return *this;
    }
    ReplyBuilder& Int32(std::int32_t value) {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i) {
            Byte(static_cast<std::uint8_t>(bits >> (8 * i)));
        }
        return *this;
    }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// A Source 'I' reply with the given texts and numbers.
inline std::string SourceInfoReply(std::string_view name, std::string_view map,
                                   std::uint8_t players, std::uint8_t max) {
    return ReplyBuilder('I')
        .Byte(17)
        .Text(name)
        .Text(map)
        .Text("cstrike")
        .Text("Counter-Strike: Source")
        .Byte(240)
        .Byte(0)
        .Byte(players)
        .Byte(max)
        .Byte(2)
        .Byte('d')
        .Byte('l')
        .Byte(1)
        .Byte(1)
        .Text("1.0.0.22")
        .Bytes();
}

// A GoldSrc 'm' reply; `modData` lies between the password flag and the last two
// bytes (secure flag, bots).
inline std::string GoldSrcInfoReply(std::string_view name, std::string_view map,
                                    std::uint8_t players, std::uint8_t max,
                                    std::string_view modData = std::string_view("\0", 1),
                                    std::uint8_t secure = 1) {
    return ReplyBuilder('m')
        .Text("192.0.2.1:27015")
        .Text(name)
        .Text(map)
        .Text("cstrike")
        .Text("Counter-Strike")
        .Byte(players)
        .Byte(max)
        .Byte(47)
        .Byte('d')
        .Byte('w')
        .Byte(0)
        .Raw(modData)
        .Byte(secure)
        .Byte(3)
        .Bytes();
}

}  // namespace vistral::test
