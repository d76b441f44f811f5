#pragma once
// The packets of the Source remote console over TCP: a little-endian size,
// id and type, then the body and two NULs. Reading a server's stream checks
// each size before anything is kept for it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vistral {

inline constexpr std::int32_t kSourceRconAuth = 3;
inline constexpr std::int32_t kSourceRconExecCommand = 2;
inline constexpr std::int32_t kSourceRconAuthResponse = 2;
inline constexpr std::int32_t kSourceRconResponseValue = 0;
// The id an authentication response carries for a wrong password.
inline constexpr std::int32_t kSourceRconRefusedId = -1;

// Size field bounds: an empty body is 10 bytes; a server's largest body is
// 4096. A little more is taken, as some servers send a few bytes over.
inline constexpr std::int32_t kSourceRconMinSize = 10;
inline constexpr std::int32_t kSourceRconLargestSize = 4096 + 10;
inline constexpr std::int32_t kSourceRconAcceptedSize = kSourceRconLargestSize + 1024;

struct SourceRconPacket {
    std::int32_t id = 0;
    std::int32_t type = 0;
    std::string body;  // up to its first NUL
    bool operator==(const SourceRconPacket&) const = default;
};

// The bytes of one packet as a client sends it.
std::string EncodeSourceRconPacket(std::int32_t id, std::int32_t type, std::string_view body);

// Cuts a server's byte stream into packets. Holds at most one unfinished
// packet and the bytes fed since the last Next: feed what one read gave, then
// take packets until NeedMore.
class SourceRconReader {
  public:
    enum class Status { NeedMore, Packet, Malformed };

    void Feed(std::string_view bytes);
    // The next whole packet into `packet`. Malformed (for good: the stream has
    // lost its frame) when a size field is out of bounds.
    Status Next(SourceRconPacket& packet);
    // Bytes held: fed and not yet taken as packets.
    std::size_t Held() const { return buffer_.size() - start_; }

  private:
    std::string buffer_;
    std::size_t start_ = 0;
    bool malformed_ = false;
};

}  // namespace vistral
