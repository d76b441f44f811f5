#pragma once
// A cursor over one datagram that never reads past its end.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vistral {

class ByteReader {
  public:
    explicit ByteReader(std::string_view data, std::size_t position = 0)
        : data_(data), position_(position) {}

    // The bytes up to the next NUL or the end, moving past the NUL.
    std::string_view String() {
        const std::string_view rest = Rest();
        const std::size_t end = std::min(rest.find('\0'), rest.size());
        position_ += std::min(end + 1, rest.size());
        return rest.substr(0, end);
    }

    std::optional<std::uint8_t> Byte() {
        if (position_ >= data_.size()) {
            return std::nullopt;
        }
        return static_cast<std::uint8_t>(data_[position_++]);
    }

    // Moves past `count` bytes; false when fewer remain.
    bool Skip(std::size_t count) {
        if (data_.size() - std::min(position_, data_.size()) < count) {
            position_ = data_.size();
            return false;
        }
        position_ += count;
        return true;
    }

    std::string_view Rest() const { return data_.substr(std::min(position_, data_.size())); }
    std::size_t Position() const { return position_; }

  private:
    std::string_view data_;
    std::size_t position_;
};

}  // namespace vistral
