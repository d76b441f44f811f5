/*
 * Collects the fields of a datagram in one string through calls that can be chained, then lends it
 * out or gives it away.
 */
#pragma once
// Builds datagrams byte by byte for tests, fuzz seeds and benchmarks.

#include <cstdint>
#include <string>
#include <string_view>

namespace vistral::test {

class ByteBuilder {
  public:
    ByteBuilder() = default;
    explicit ByteBuilder(std::string start) : bytes_(std::move(start)) {}

    ByteBuilder& Raw(std::string_view raw) {
        bytes_ += raw;
        return *this;
    }
    ByteBuilder& Text(std::string_view text) {  // with its NUL
        bytes_ += text;
        bytes_ += '\0';
        return *this;
    }
    ByteBuilder& Byte(std::uint8_t value) {
        bytes_ += static_cast<char>(value);
        return *this;
    }
    ByteBuilder& Int32(std::int32_t value) {  // little-endian
        // Shifting the unsigned form is well defined for negative values: -2 becomes FE FF FF FF.
        const auto bits = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i) {
            Byte(static_cast<std::uint8_t>(bits >> (8 * i)));
        }
        return *this;
    }
    const std::string& Bytes() const { return bytes_; }
    // Moves the bytes out, so the builder should not be read afterwards.
    std::string Take() { return std::move(bytes_); }

  private:
    std::string bytes_;
};

}  // namespace vistral::test
