#pragma once
// The order every string list is sorted in: whole entries compared without
// regard to case, character by character, where blanks, punctuation and symbols
// come before digits, digits before Latin letters, Latin letters before Cyrillic
// letters (ё right after е), and other scripts last. Punctuation counts, so
// "10.0.0.1:27016" stands before "10.0.0.10:27015". Entries that differ only in
// case are ordered by their bytes, so the order is total.

#include <string_view>

namespace vistral {

int StandardCompare(std::string_view a, std::string_view b);

inline bool StandardLess(std::string_view a, std::string_view b) {
    return StandardCompare(a, b) < 0;
}

}  // namespace vistral
