#pragma once
// Reading a whole number from a text, the one way every field, option and
// stored value is read, with how strictly the text must be written.

#include <optional>
#include <string_view>

namespace vistral {

enum class NumberStyle {
    Stored,  // blanks around and a sign allowed, as settings texts are read
    Digits,  // digits only
    Plain,   // digits only, no leading zero: a text that goes into an address as typed
};

// The text's value; nothing when it is not a whole number in that style or
// does not fit in a long long.
std::optional<long long> WholeNumber(std::string_view text,
                                     NumberStyle style = NumberStyle::Stored);

// Whether the text is a whole number in that style from `low` to `high`.
bool WholeNumberWithin(std::string_view text, long long low, long long high,
                       NumberStyle style = NumberStyle::Stored);

}  // namespace vistral
