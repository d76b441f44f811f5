#include "query/TextCodec.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vistral {
namespace {

// Windows-1251, bytes 0x80 to 0xFF. The one unassigned byte, 0x98, maps to the
// control character of the same number, as browsers do.
constexpr std::array<char16_t, 128> kCp1251High{
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Decodes the UTF-8 sequence at `bytes[i]`, advancing `i`. Returns false for an
// invalid sequence (overlong forms, surrogates and values past U+10FFFF too).
bool NextUtf8(std::string_view bytes, std::size_t& i, char32_t& out) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        out = lead;
        ++i;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, min = 0x80, out = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, min = 0x800, out = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, min = 0x10000, out = lead & 0x07u;
    } else {
        return false;
    }
    if (bytes.size() - i < length) {
        return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<std::uint8_t>(bytes[i + k]);
        if ((next & 0xC0u) != 0x80u) {
            return false;
        }
        out = (out << 6) | (next & 0x3Fu);
    }
    if (out < min || out > 0x10FFFF || (out >= 0xD800 && out <= 0xDFFF)) {
        return false;
    }
    i += length;
    return true;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    char32_t ignored = 0;
    while (i < bytes.size()) {
        if (!NextUtf8(bytes, i, ignored)) {
            return false;
        }
    }
    return true;
}

CodePointReader::CodePointReader(std::string_view bytes)
    : bytes_(bytes), utf8_(IsValidUtf8(bytes)) {}

char32_t CodePointReader::Next() {
    char32_t c = 0;
    if (utf8_) {
        NextUtf8(bytes_, at_, c);  // cannot fail: the whole text was checked
        return c;
    }
    const auto b = static_cast<std::uint8_t>(bytes_[at_++]);
    return b < 0x80 ? char32_t{b} : char32_t{kCp1251High[b - 0x80]};
}

std::u32string DecodeText(std::string_view bytes) {
    std::u32string text;
    text.reserve(bytes.size());
    for (CodePointReader reader(bytes); !reader.AtEnd();) {
        text += reader.Next();
    }
    return text;
}

std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Utf8Text(std::string_view bytes) {
    return IsValidUtf8(bytes) ? std::string(bytes) : EncodeUtf8(DecodeText(bytes));
}

bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool IsDirectionControl(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
           c == 0x200F || c == 0x061C;
}

bool IsShownAsMark(char32_t c) {
    return IsControl(c) || IsDirectionControl(c) || c == 0x2028 || c == 0x2029;
}

bool IsInvisible(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range kInvisible[] = {
        {0x0020, 0x0020}, {0x00A0, 0x00A0},   {0x00AD, 0x00AD},   {0x034F, 0x034F},
        {0x115F, 0x1160}, {0x1680, 0x1680},   {0x17B4, 0x17B5},   {0x180B, 0x180F},
        {0x2000, 0x200F}, {0x2028, 0x202F},   {0x205F, 0x206F},   {0x2800, 0x2800},
        {0x3000, 0x3000}, {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
        {0xFFA0, 0xFFA0}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    return std::any_of(std::begin(kInvisible), std::end(kInvisible),
                       [c](const Range& r) { return c >= r.first && c <= r.last; });
}

std::string DisplayUtf8(std::string_view bytes) {
    // Every character replaced below has a byte of 0x00-0x1F or 0x7F-0x9F in
    // its UTF-8 (C1 controls, direction controls and the separators in their
    // second or third byte), so valid UTF-8 without one is shown as it is.
    const auto control = [](char c) { return IsControl(static_cast<unsigned char>(c)); };
    if (std::none_of(bytes.begin(), bytes.end(), control) && IsValidUtf8(bytes)) {
        return std::string(bytes);  // the common case, with nothing to replace
    }
    std::u32string text = DecodeText(bytes);
    // A control character would move the text or draw as nothing, and a
    // direction control would turn the text around it ("\u202Eexe.lave" would
    // read "eval.exe"): each shows as the replacement character instead, so
    // what the server sent stays visible, in the grids and the details alike.
    std::replace_if(text.begin(), text.end(), IsShownAsMark, kShownForControl);
    return EncodeUtf8(text);
}

std::string DisplayName(std::string_view bytes) {
    std::string shown = DisplayUtf8(bytes);
    for (CodePointReader reader(shown); !reader.AtEnd();) {
        if (!IsInvisible(reader.Next())) {
            return shown;
        }
    }
    return std::string(kShownForNoName);
}

}  // namespace vistral
