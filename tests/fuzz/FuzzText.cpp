// The text codec and the standard order on arbitrary bytes. The order must be
// a total order: reflexive, antisymmetric, transitive, and equal only for equal
// texts.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "query/StandardOrder.h"
#include "query/TextCodec.h"

namespace {

using namespace vistral;

int Sign(int v) {
    return (v > 0) - (v < 0);
}

void CheckCodec(std::string_view bytes) {
    const std::u32string text = DecodeText(bytes);
    for (const char32_t c : text) {
        VISTRAL_FUZZ_CHECK(c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF));
    }
    VISTRAL_FUZZ_CHECK(Utf8Text(bytes) == EncodeUtf8(text));
    const std::string shown = DisplayUtf8(bytes);
    VISTRAL_FUZZ_CHECK(IsValidUtf8(shown));
    VISTRAL_FUZZ_CHECK(DisplayUtf8(shown) == shown);
    // What is shown is the text with every control and direction character
    // replaced, and none is left in it.
    std::u32string replaced = text;
    for (char32_t& c : replaced) {
        c = IsShownAsMark(c) ? kShownForControl : c;
    }
    VISTRAL_FUZZ_CHECK(shown == EncodeUtf8(replaced));
    for (const char32_t c : DecodeText(shown)) {
        VISTRAL_FUZZ_CHECK(!IsShownAsMark(c));
    }
    // A name always shows something: its shown text or the placeholder.
    const std::string name = DisplayName(bytes);
    VISTRAL_FUZZ_CHECK(name == shown || name == kShownForNoName);
    VISTRAL_FUZZ_CHECK(!name.empty());
    if (IsValidUtf8(bytes)) {
        VISTRAL_FUZZ_CHECK(replaced != text || shown == bytes);
    } else {
        // Windows-1251 has one character per byte.
        VISTRAL_FUZZ_CHECK(text.size() == bytes.size());
    }
}

std::string FlipAsciiCase(std::string_view text) {
    std::string flipped(text);
    for (char& c : flipped) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            c = static_cast<char>(c ^ 0x20);
        }
    }
    return flipped;
}

void CheckPair(std::string_view a, std::string_view b) {
    const int ab = Sign(StandardCompare(a, b));
    VISTRAL_FUZZ_CHECK(ab == -Sign(StandardCompare(b, a)));
    VISTRAL_FUZZ_CHECK((ab == 0) == (a == b));
    VISTRAL_FUZZ_CHECK(StandardLess(a, b) == (ab < 0));
    // A common ASCII start, like the dotted host part of two addresses, must not
    // change the order of the rest.
    const std::string prefix = "127.0.0.1:";
    VISTRAL_FUZZ_CHECK(Sign(StandardCompare(prefix + std::string(a), prefix + std::string(b))) ==
                       ab);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckCodec(std::string_view(reinterpret_cast<const char*>(data), size));

    FuzzedDataProvider provider(data, size);
    const std::string a = provider.ConsumeRandomLengthString(256);
    const std::string b = provider.ConsumeRandomLengthString(256);
    const std::string c = provider.ConsumeRemainingBytesAsString();

    VISTRAL_FUZZ_CHECK(StandardCompare(a, a) == 0);
    CheckPair(a, b);
    CheckPair(b, c);
    CheckPair(a, c);
    // Texts that differ only in case are ordered by their bytes.
    const std::string flipped = FlipAsciiCase(a);
    VISTRAL_FUZZ_CHECK(Sign(StandardCompare(a, flipped)) == Sign(a.compare(flipped)));

    const int ab = StandardCompare(a, b);
    const int bc = StandardCompare(b, c);
    const int ac = StandardCompare(a, c);
    if (ab <= 0 && bc <= 0) {
        VISTRAL_FUZZ_CHECK(ac <= 0);
    }
    if (ab >= 0 && bc >= 0) {
        VISTRAL_FUZZ_CHECK(ac >= 0);
    }
    return 0;
}
