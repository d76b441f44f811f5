/*
 * Decides which strings may be passed on to a game, and builds the texts that report a refused
 * one. The two tests look at a string and change nothing; ShownGameFolder and FillIn turn a
 * refused folder into something printable inside a message.
 */
#include "launch/ArgumentCheck.h"

#include <algorithm>

#include "query/TextCodec.h"

namespace vistral::launch {
namespace {

bool IsFolderCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

}  // namespace

bool IsGameFolderName(std::string_view folder) {
    return !folder.empty() && folder.size() <= kGameFolderMaxLength && folder.front() != '-' &&
           folder.front() != '.' && std::all_of(folder.begin(), folder.end(), IsFolderCharacter);
}

bool HasControlCharacter(std::string_view text) {
    for (CodePointReader reader(text); !reader.AtEnd();) {
        if (IsControl(reader.Next())) {
            return true;
        }
    }
    return false;
}

std::string FillIn(std::string_view text, std::string_view first, std::string_view second) {
    std::string filled;
    filled.reserve(text.size() + first.size() + second.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' at the end of the text, or before any other character, falls to the else branch
        // and is copied.
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
            filled += text[i + 1] == '1' ? first : second;
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}

std::string ShownGameFolder(std::string_view folder) {
    std::u32string shown = DecodeText(DisplayUtf8(folder));
    // Counted in code points, not bytes, so the cut cannot split a UTF-8 sequence.
    if (shown.size() > kGameFolderMaxLength) {
        shown.resize(kGameFolderMaxLength);
        shown += U'\u2026';
    }
    return EncodeUtf8(shown);
}

}  // namespace vistral::launch
