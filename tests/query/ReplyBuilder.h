#pragma once
// Builds reply datagrams byte by byte for the decoder tests.

#include <cstdint>
#include <string>
#include <string_view>

#include "ByteBuilder.h"

namespace vistral::test {

// A reply: FF FF FF FF and its type byte, then what the test adds.
class ReplyBuilder : public ByteBuilder {
  public:
    explicit ReplyBuilder(char type) : ByteBuilder(std::string(4, '\xFF') + type) {}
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
