#pragma once
// Delimited texts: a field is a maximal run of bytes none of which is the
// delimiter. Runs of delimiters only separate, so there are no empty fields.
// Fields are numbered from 1.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace vistral {

// Number of fields of `text`.
std::size_t FieldCount(std::string_view text, char delimiter);

// Field `n` of `text`. For an n beyond the last field (and for n = 0) the walk
// runs to the end and yields the last run it collected: the last field when the
// text does not end with the delimiter, the empty text when it does.
std::string ExtractField(std::string_view text, std::size_t n, char delimiter);

// The field after the first field of the backslash-separated `info` that equals
// `key` (ASCII letters compared without case), or "Noname Server".
std::string InfoValue(std::string_view key, std::string_view info);

// InfoValue of each of `keys` in turn, from one walk over `info`; into
// `values`, one for each key.
void InfoValues(std::span<const std::string_view> keys, std::string_view info,
                std::span<std::string> values);

inline constexpr std::string_view kNonameServer = "Noname Server";

}  // namespace vistral
