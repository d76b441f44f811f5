#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "query/StandardOrder.h"
#include "query/TextCodec.h"

namespace vistral {
namespace {

TEST(TextCodec, ShowsValidUtf8AsItIsAndAnythingElseAsWindows1251) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"plain", "plain"},
        {"\xD0\x9F\xD1\x80\xD0\xB8", "При"},  // valid UTF-8
        {"\xCF\xF0\xE8", "При"},              // Windows-1251
        {"\xB8\xA8\xB9\x86", "ёЁ№†"},         // the high punctuation block
        {"\xC0\x80", "А\xD0\x82"},            // overlong: not UTF-8
        // Three and four bytes below the least value of their length: not UTF-8,
        // up to one short of it; the least value itself is.
        {"\xE0\x81\x81", "аЃЃ"},                       // 'A' in three bytes
        {"\xE0\x9F\xBF", "аџї"},                       // U+07FF in three bytes
        {"\xE0\xA0\x80", "\xE0\xA0\x80"},              // U+0800
        {"\xF0\x80\x80\x80", "рЂЂЂ"},                  // zero in four bytes
        {"\xF0\x8F\xBF\xBF", "рЏїї"},                  // U+FFFF in four bytes
        {"\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},      // U+10000
        {"\xED\xA0\x80", "н\xC2\xA0\xD0\x82"},         // surrogate: not UTF-8
        {"ok\xF0\x9F\x98\x80", "ok\xF0\x9F\x98\x80"},  // four-byte sequence
        {"cut\xD0", "cutР"},                           // truncated sequence
        // Control characters, C0, DEL and C1 (0x98 in Windows-1251, U+0085 in
        // UTF-8), show as the replacement character; tab and newline too.
        {std::string_view("\x00\x98", 2), "\uFFFD\uFFFD"},
        {"a\x01\x1F\x7F"
         "b",
         "a\uFFFD\uFFFD\uFFFDb"},
        {"x\ty\n", "x\uFFFDy\uFFFD"},
        {"\xC2\x85\xD0\x9F", "\uFFFD\xD0\x9F"},
        {"\xC2\xA0", "\xC2\xA0"},  // no-break space is not a control
    };
    for (const auto& [bytes, shown] : cases) {
        EXPECT_EQ(DisplayUtf8(bytes), shown) << bytes;
    }
}

// Direction controls would turn the text around them ("\u202Eexe.lave" reads
// "eval.exe"), and the line and paragraph separators break a cell's line: each
// shows as the replacement character, so the text reads in the order it was
// sent. Right-to-left letters and invisible characters are not controls.
TEST(TextCodec, DirectionControlsAndSeparatorsShowAsTheReplacementCharacter) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"\u202Eexe.lave", "\uFFFDexe.lave"},
        {"\u202A\u202B\u202C\u202D\u202E", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\u2066\u2067\u2068\u2069", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a\u200Eb\u200Fc\u061Cd", "a\uFFFDb\uFFFDc\uFFFDd"},
        {"one\u2028two\u2029", "one\uFFFDtwo\uFFFD"},
        // Their neighbours in the same blocks stay.
        {"\u2029\u202F\u2065\u206A", "\uFFFD\u202F\u2065\u206A"},
        {"\u2027\u200D\u2060\u061B\u061D", "\u2027\u200D\u2060\u061B\u061D"},
        {"\u05E9\u05DC\u05D5\u05DD", "\u05E9\u05DC\u05D5\u05DD"},  // Hebrew letters
        {"\xE2\x80", "\xD0\xB2\xD0\x82"},  // a cut sequence reads as Windows-1251
    };
    for (const auto& [bytes, shown] : cases) {
        EXPECT_EQ(DisplayUtf8(bytes), shown) << bytes;
    }
}

// A name that would show nothing shows U+2205 instead; one with anything
// visible in it, a replaced control included, shows as it is.
TEST(TextCodec, ANameThatWouldShowNothingShowsAPlaceholder) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "\u2205"},
        {" ", "\u2205"},
        {"\u200B\u200B", "\u2205"},
        {"\u200C\u200D\u2060\uFEFF\u00AD", "\u2205"},
        {"\u3164\uFFA0\u115F", "\u2205"},  // Hangul fillers
        {"\u2800\u3000\u00A0\u2003", "\u2205"},
        {"\uFE0F\U000E0041", "\u2205"},  // a variation selector, a tag
        {"\xA0\xAD", "\u2205"},          // no-break space and soft hyphen, Windows-1251
        {"a\u200B", "a\u200B"},
        {"\u200Bb", "\u200Bb"},
        {"\t", "\uFFFD"},
        {"\u200B\u202E", "\u200B\uFFFD"},
        {"\xCF\xF0\xE8", "\u041F\u0440\u0438"},
    };
    for (const auto& [bytes, shown] : cases) {
        EXPECT_EQ(DisplayName(bytes), shown) << bytes;
    }
}

// For scripts the text stays exact: only its encoding changes.
TEST(TextCodec, Utf8TextKeepsControlCharacters) {
    EXPECT_EQ(Utf8Text("\x01\xCF\x7F"), "\x01\xD0\x9F\x7F");
    EXPECT_EQ(Utf8Text("\t\xD0\x9F"), "\t\xD0\x9F");
}

// Every upper byte of Windows-1251 against the system's own table. The one
// byte that table leaves unassigned, 0x98, is shown as a control character.
TEST(TextCodec, Windows1251AgreesWithIconvOnEveryUpperByte) {
    const iconv_t convert = iconv_open("UTF-32LE", "CP1251");
    ASSERT_NE(convert, reinterpret_cast<iconv_t>(-1)) << "iconv has no CP1251";
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        char in = static_cast<char>(byte);
        char* inPointer = &in;
        std::size_t inLeft = 1;
        std::array<unsigned char, 4> out{};
        char* outPointer = reinterpret_cast<char*>(out.data());
        std::size_t outLeft = out.size();
        iconv(convert, nullptr, nullptr, nullptr, nullptr);
        const std::size_t result = iconv(convert, &inPointer, &inLeft, &outPointer, &outLeft);
        const std::u32string ours = DecodeText(std::string(1, in));
        ASSERT_EQ(ours.size(), 1u) << byte;
        if (result == static_cast<std::size_t>(-1)) {
            EXPECT_EQ(byte, 0x98) << "iconv cannot convert byte " << byte;
            EXPECT_EQ(ours[0], U'\u0098');
            continue;
        }
        const char32_t theirs = out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24;
        EXPECT_EQ(static_cast<std::uint32_t>(ours[0]), static_cast<std::uint32_t>(theirs))
            << "byte 0x" << std::hex << byte;
    }
    iconv_close(convert);
}

TEST(StandardOrder, SortsAddressesByTextWithPunctuationCounting) {
    std::vector<std::string> rows{"127.0.0.4:27015",  "127.0.0.10:27015", "127.0.0.1:27016",
                                  "127.0.0.40:27015", "127.0.0.4:27016",  "127.0.0.100:27015"};
    std::sort(rows.begin(), rows.end(), StandardLess);
    const std::vector<std::string> expected{"127.0.0.1:27016",   "127.0.0.10:27015",
                                            "127.0.0.100:27015", "127.0.0.4:27015",
                                            "127.0.0.4:27016",   "127.0.0.40:27015"};
    EXPECT_EQ(rows, expected);
}

TEST(StandardOrder, IgnoresCaseAndPlacesClassesInOrder) {
    struct Case {
        std::string_view less;
        std::string_view more;
    };
    const Case cases[] = {
        {"apple", "Banana"},
        {"Apple", "banana"},
        {"b", "C"},
        {"!x", "0x"},
        {"9", "a"},
        {"z", "\xD0\xB0"},         // Latin before Cyrillic (UTF-8 а)
        {"\xE0", "\xC1"},          // а before Б, in Windows-1251
        {"\xD0\xB5", "\xD1\x91"},  // е before ё
        {"\xD1\x91", "\xD0\xB6"},  // ё before ж
        {"ab", "abc"},
        {"\xD0\x96", "\xD0\xB6\xD0\xB0"},  // Ж before жа: a shorter text first, in UTF-8
        {"\xC6", "\xE6\xE0"},              // and in Windows-1251
        {"A", "a"},                        // equal but for case: by bytes
    };
    for (const auto& c : cases) {
        EXPECT_LT(StandardCompare(c.less, c.more), 0) << c.less << " < " << c.more;
        EXPECT_GT(StandardCompare(c.more, c.less), 0) << c.more << " > " << c.less;
    }
    EXPECT_EQ(StandardCompare("same", "same"), 0);
}

}  // namespace
}  // namespace vistral
