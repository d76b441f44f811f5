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

// What a control character is shown as: U+FFFD, the replacement character.
inline constexpr char32_t kShownForControl = 0xFFFD;

// The text as it is shown, in UTF-8, every control character replaced by
// kShownForControl.
std::string DisplayUtf8(std::string_view bytes);

}  // namespace vistral
