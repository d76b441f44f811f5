/*
 * Reads decimal text in two stages: the style decides which spellings pass, then from_chars
 * converts and must consume the whole text.
 */
#include "scan/WholeNumber.h"

#include <charconv>

namespace vistral {
namespace {

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::optional<long long> WholeNumber(std::string_view text, NumberStyle style) {
    // "007" passes as Digits and gives 7 but fails as Plain; a lone "0" passes both.
    if (style != NumberStyle::Stored) {
        if (!AllDigits(text) ||
            (style == NumberStyle::Plain && text.size() > 1 && text[0] == '0')) {
            return std::nullopt;
        }
    } else {
        const auto first = text.find_first_not_of(' ');
        const auto last = text.find_last_not_of(' ');
        if (first == std::string_view::npos) {
            return std::nullopt;
        }
        text = text.substr(first, last - first + 1);
        // from_chars accepts a leading minus but not a plus, so the plus is dropped first.
        if (text.starts_with('+')) {
            text.remove_prefix(1);
        }
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12x" stops at the x and is refused; a value too large sets error.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool WholeNumberWithin(std::string_view text, long long low, long long high, NumberStyle style) {
    const auto value = WholeNumber(text, style);
    // Both bounds are inclusive, and an unreadable text gives false before the value is
    // dereferenced.
    return value && *value >= low && *value <= high;
}

}  // namespace vistral
