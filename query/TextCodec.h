#pragma once
// Server texts are kept as the bytes the server sent. They are shown as UTF-8
// when they are valid UTF-8, and read as Windows-1251 otherwise.

#include <string>
#include <string_view>

namespace vistral {

bool IsValidUtf8(std::string_view bytes);

// The code points the text shows: its UTF-8 when valid, else Windows-1251.
std::u32string DecodeText(std::string_view bytes);

// The same code points read one at a time, without a copy of the text.
class CodePointReader {
  public:
    explicit CodePointReader(std::string_view bytes);
    bool AtEnd() const { return at_ >= bytes_.size(); }
    char32_t Next();  // only when not AtEnd()

  private:
    std::string_view bytes_;
    bool utf8_;
    std::size_t at_ = 0;
};

std::string EncodeUtf8(std::u32string_view text);

// The text in UTF-8, every character kept: for machine-readable output.
std::string Utf8Text(std::string_view bytes);

// C0 and C1 control characters and DEL.
bool IsControl(char32_t c);

// The characters that steer the direction of the text around them: the
// embeddings, overrides and isolates, and the direction marks.
bool IsDirectionControl(char32_t c);

// What a screen must not be handed as it is: control characters, direction
// controls, and the line and paragraph separators (they break a cell's line
// as a line feed would).
bool IsShownAsMark(char32_t c);

// Characters that draw nothing: blanks, zero-width and other ignorable
// characters, and the fillers that are made to look like nothing.
bool IsInvisible(char32_t c);

// What a character of IsShownAsMark is shown as: U+FFFD, the replacement
// character.
inline constexpr char32_t kShownForControl = 0xFFFD;

// What a name shows when it would otherwise show nothing: U+2205.
inline constexpr std::string_view kShownForNoName = "\u2205";

// The text as it is shown, in UTF-8, every character of IsShownAsMark
// replaced by kShownForControl.
std::string DisplayUtf8(std::string_view bytes);

// A player's name as it is shown: DisplayUtf8, or kShownForNoName when that
// is empty or only invisible characters, so that every player can be seen.
std::string DisplayName(std::string_view bytes);

}  // namespace vistral
