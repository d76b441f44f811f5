#include "query/StandardOrder.h"

#include <cstdint>

#include "query/TextCodec.h"

namespace vistral {
namespace {

enum Rank : std::uint64_t { kSymbol, kDigit, kLatin, kCyrillic, kOther };

constexpr std::uint64_t Key(Rank rank, std::uint64_t value) {
    return (std::uint64_t{rank} << 32) | value;
}

std::uint64_t Weight(char32_t c) {
    if (c >= '0' && c <= '9') {
        return Key(kDigit, c);
    }
    if (c >= 'A' && c <= 'Z') {
        c += 'a' - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return Key(kLatin, c * 2);
    }
    const bool latin1Letter = c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7;
    if (latin1Letter) {
        return Key(kLatin, ((c >= 0xC0 && c <= 0xDE) ? c + 0x20 : c) * 2);
    }
    if (c >= 0x400 && c <= 0x4FF) {
        if (c >= 0x410 && c <= 0x42F) {
            c += 0x20;  // А-Я to а-я
        } else if (c >= 0x400 && c <= 0x40F) {
            c += 0x50;  // Ѐ-Џ to ѐ-џ
        }
        if (c == 0x451) {
            return Key(kCyrillic, 0x435 * 2 + 1);  // ё follows е
        }
        return Key(kCyrillic, c * 2);
    }
    const bool symbol = c < 0x80 || (c >= 0x80 && c <= 0xBF) || (c >= 0x2000 && c <= 0x2BFF);
    return symbol ? Key(kSymbol, c) : Key(kOther, c);
}

int Sign(std::int64_t v) {
    return (v > 0) - (v < 0);
}

int CompareCodePoints(std::string_view a, std::string_view b) {
    CodePointReader ra(a);
    CodePointReader rb(b);
    while (!ra.AtEnd() && !rb.AtEnd()) {
        const std::uint64_t wa = Weight(ra.Next());
        const std::uint64_t wb = Weight(rb.Next());
        if (wa != wb) {
            return wa < wb ? -1 : 1;
        }
    }
    return static_cast<int>(!ra.AtEnd()) - static_cast<int>(!rb.AtEnd());
}

}  // namespace

int StandardCompare(std::string_view a, std::string_view b) {
    // ASCII bytes read the same in UTF-8 and in Windows-1251, so the common ASCII
    // start is compared byte by byte; from the first other byte on, the rest of
    // each text is decoded as it shows.
    std::size_t i = 0;
    for (; i < a.size() && i < b.size(); ++i) {
        const auto ca = static_cast<std::uint8_t>(a[i]);
        const auto cb = static_cast<std::uint8_t>(b[i]);
        if (ca >= 0x80 || cb >= 0x80) {
            break;
        }
        const std::uint64_t wa = Weight(ca);
        const std::uint64_t wb = Weight(cb);
        if (wa != wb) {
            return wa < wb ? -1 : 1;
        }
    }
    int order = 0;
    if (i < a.size() && i < b.size()) {
        order = CompareCodePoints(a.substr(i), b.substr(i));
    } else {
        order = Sign(static_cast<std::int64_t>(a.size()) - static_cast<std::int64_t>(b.size()));
    }
    return order != 0 ? order : Sign(a.compare(b));
}

}  // namespace vistral
