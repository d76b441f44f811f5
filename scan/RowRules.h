#pragma once
// What a server row's cells say about the server, read the same way by the
// grid's drawing and by the launch.

#include <string_view>

namespace vistral {

// A players cell "12 / 16" is full when the text around the '/' is the same on
// both sides, compared as text with its blanks: "16 / 16" and "0 / 0" are full,
// "17 / 16" and "16/16" (" 16" against "16 ") are not.
bool ServerIsFull(std::string_view players);

// The engine cell: "1" is GoldSrc, anything else Source.
bool IsGoldSrc(std::string_view engine);

// The password cell: "1" when the server wants a password.
bool WantsPassword(std::string_view passwordFlag);

}  // namespace vistral
