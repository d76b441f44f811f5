// Delimited fields and info keys on arbitrary texts, against a plain split.
// Input: delimiter byte, field number byte, key length byte, key, text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "query/StringWork.h"

namespace {

using namespace vistral;

// The non-empty runs between delimiters.
std::vector<std::string_view> Runs(std::string_view text, char delimiter) {
    std::vector<std::string_view> runs;
    std::size_t start = 0;
    // The loop goes one index past the text so that its end closes the last run as a delimiter
    // would. The size test comes first, so the text is not read there. "::a::b::" split at ':'
    // gives "a" and "b".
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == delimiter) {
            if (i > start) {
                runs.push_back(text.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    return runs;
}

char Fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The sizes must be compared first, because this form of std::equal reads as many bytes of b as a
// has. Only A to Z are folded, so bytes above 0x7F must match exactly.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Fold(x) == Fold(y); });
}

std::string FlipAsciiCase(std::string_view text) {
    std::string flipped(text);
    for (char& c : flipped) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return flipped;
}

// The run collected last, which ExtractField gives for a number out of range.
std::string_view PastTheEnd(std::string_view text, char delimiter,
                            const std::vector<std::string_view>& runs) {
    // The empty test must come first, since back() on an empty text is undefined. With ':', "a:b"
    // gives "b", but "a:b:" gives nothing, as no byte follows the last delimiter.
    return (runs.empty() || text.back() == delimiter) ? std::string_view{} : runs.back();
}

void CheckFields(std::string_view text, char delimiter, std::size_t n) {
    const std::vector<std::string_view> runs = Runs(text, delimiter);
    VISTRAL_FUZZ_CHECK(FieldCount(text, delimiter) == runs.size());
    // Every field costs a walk over the text, so only the first ones are checked.
    const std::size_t checked = std::min<std::size_t>(runs.size(), 64);
    for (std::size_t k = 1; k <= checked; ++k) {
        VISTRAL_FUZZ_CHECK(ExtractField(text, k, delimiter) == runs[k - 1]);
    }
    const std::string_view beyond = PastTheEnd(text, delimiter, runs);
    VISTRAL_FUZZ_CHECK(ExtractField(text, 0, delimiter) == beyond);
    VISTRAL_FUZZ_CHECK(ExtractField(text, runs.size() + 1, delimiter) == beyond);
    const std::string nth = ExtractField(text, n, delimiter);
    // The number comes from one input byte, 0 to 255, so it can also reach a field beyond the 64
    // walked above.
    VISTRAL_FUZZ_CHECK(nth == (n >= 1 && n <= runs.size() ? runs[n - 1] : beyond));
}

void CheckInfoValue(std::string_view key, std::string_view info) {
    const std::vector<std::string_view> runs = Runs(info, '\\');
    // Keys and values are not told apart: the first run that equals the key wins, even if it
    // stands where a value would. An empty key matches nothing, because runs are never empty.
    const auto match = std::find_if(runs.begin(), runs.end(), [&](std::string_view run) {
        return SameIgnoringAsciiCase(run, key);
    });
    std::string_view expected;
    if (match != runs.end()) {
        // When the key is the last run, there is no next run to take. "MAP" in "\hostname\LAN\map"
        // therefore gives "map" itself, while a closing backslash would leave nothing and so the
        // noname text.
        expected = match + 1 != runs.end() ? *(match + 1) : PastTheEnd(info, '\\', runs);
    }
    const std::string value = InfoValue(key, info);
    VISTRAL_FUZZ_CHECK(value == (expected.empty() ? kNonameServer : expected));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const auto delimiter = static_cast<char>(data[0]);
    const std::size_t n = data[1];
    // The cap keeps the key inside the input, so the substr calls below cannot start past its end.
    const std::size_t keySize = std::min<std::size_t>(data[2] % 32, size - 3);
    const std::string_view input(reinterpret_cast<const char*>(data) + 3, size - 3);
    const std::string_view key = input.substr(0, keySize);
    const std::string_view text = input.substr(keySize);

    CheckFields(text, delimiter, n);
    CheckFields(text, '\\', n);

    CheckInfoValue(key, text);
    // A key the info holds, in the other case, so that lookups also succeed.
    const std::vector<std::string_view> runs = Runs(text, '\\');
    if (!runs.empty()) {
        CheckInfoValue(FlipAsciiCase(runs[n % runs.size()]), text);
    }
    return 0;
}
