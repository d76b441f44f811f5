/*
 * Builds a datagram's bytes in one std::string, field after field. The writers append to that
 * buffer and return the same object, so a chain of calls reads in the order the bytes are sent,
 * and Take ends it by handing the buffer over.
 */
#pragma once
// Little-endian writing of reply datagrams.

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace fakehlds {

inline constexpr std::string_view kSinglePrefix{"\xFF\xFF\xFF\xFF", 4};
inline constexpr std::string_view kSplitPrefix{"\xFE\xFF\xFF\xFF", 4};

class Datagram {
  public:
    explicit Datagram(std::string_view start = {}) : bytes_(start) {}

    Datagram& Byte(std::uint8_t value) {
        bytes_ += static_cast<char>(value);
        return *this;
    }
    Datagram& Char(char c) {
        bytes_ += c;
        return *this;
    }
    // The low byte goes first: 0x1234 is written as 34 12.
    Datagram& Int16(std::uint16_t value) {
        return Byte(static_cast<std::uint8_t>(value & 0xFF))
            .Byte(static_cast<std::uint8_t>(value >> 8));
    }
    Datagram& Int32(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            Byte(static_cast<std::uint8_t>((value >> shift) & 0xFF));
        }
        return *this;
    }
    Datagram& Float(float value) { return Int32(std::bit_cast<std::uint32_t>(value)); }
    Datagram& Raw(std::string_view bytes) {
        bytes_ += bytes;
        return *this;
    }
    // A text and its terminating NUL.
    Datagram& String(std::string_view text) { return Raw(text).Byte(0); }

    // Moves the buffer out, so the object is not meant to be written to or taken from again.
    std::string Take() { return std::move(bytes_); }

  private:
    std::string bytes_;
};

}  // namespace fakehlds
