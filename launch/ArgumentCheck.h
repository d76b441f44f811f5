#pragma once
// Checks on texts that become the game's arguments: the game folder comes from
// whatever host answered, the password from the user.

#include <cstddef>
#include <string>
#include <string_view>

namespace vistral::launch {

// Real game folders (valve, cstrike, czero, hl2mp, left4dead2) are well under
// 20 characters; 64 leaves room for any mod while keeping the argument and the
// message that shows a refused folder short.
inline constexpr std::size_t kGameFolderMaxLength = 64;

// A game folder is a short plain name: ASCII letters, digits, '_', '-' and
// '.', not starting with '-' or '.' (which the game would read as an option or
// as a way out of its own folder), at most kGameFolderMaxLength characters.
bool IsGameFolderName(std::string_view folder);

// Whether the UTF-8 text holds a C0 or C1 control character or DEL.
bool HasControlCharacter(std::string_view text);

// `text` with "%1" replaced by `first` and "%2" by `second`, in one pass, so a
// "%2" inside `first` stays as it is.
std::string FillIn(std::string_view text, std::string_view first, std::string_view second = {});

// The folder as a message shows it: control and direction characters made
// visible, cut after kGameFolderMaxLength characters with an ellipsis.
std::string ShownGameFolder(std::string_view folder);

}  // namespace vistral::launch
