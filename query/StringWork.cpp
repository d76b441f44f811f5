#include "query/StringWork.h"

#include <vector>

namespace vistral {
namespace {

// Walks `text` run by run, calling `visit(run)` for each run collected after a
// stretch of delimiters (the run may be empty at the end of the text). Stops
// early when `visit` returns true; returns the last run collected.
template <typename Visit>
std::string_view WalkRuns(std::string_view text, char delimiter, Visit visit) {
    std::string_view run;
    std::size_t p = 0;
    while (p < text.size()) {
        while (p < text.size() && text[p] == delimiter) {
            ++p;
        }
        const std::size_t start = p;
        while (p < text.size() && text[p] != delimiter) {
            ++p;
        }
        run = text.substr(start, p - start);
        if (visit(run)) {
            break;
        }
    }
    return run;
}

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::size_t FieldCount(std::string_view text, char delimiter) {
    std::size_t count = 0;
    WalkRuns(text, delimiter, [&](std::string_view run) {
        if (!run.empty()) {
            ++count;
        }
        return false;
    });
    return count;
}

std::string ExtractField(std::string_view text, std::size_t n, char delimiter) {
    std::size_t found = 0;
    return std::string(WalkRuns(text, delimiter, [&](std::string_view run) {
        if (!run.empty()) {
            ++found;
        }
        return found == n;
    }));
}

std::string InfoValue(std::string_view key, std::string_view info) {
    constexpr char kBackslash = '\\';
    // One walk over the fields: the value is the field after the first match, or
    // (when the match is the last field) what ExtractField gives past the end.
    bool matched = false;
    std::string value;
    const std::string_view last = WalkRuns(info, kBackslash, [&](std::string_view run) {
        if (run.empty()) {
            return false;
        }
        if (matched) {
            value = std::string(run);
            return true;
        }
        matched = EqualsIgnoringAsciiCase(run, key);
        return false;
    });
    if (matched && value.empty()) {
        value = std::string(last);
    }
    return value.empty() ? std::string(kNonameServer) : value;
}

void InfoValues(std::span<const std::string_view> keys, std::string_view info,
                std::span<std::string> values) {
    constexpr char kBackslash = '\\';
    // Every field once, then each key looked for among them: a key's value is
    // what InfoValue's own walk would stop at.
    std::vector<std::string_view> fields;
    const std::string_view last = WalkRuns(info, kBackslash, [&](std::string_view run) {
        if (!run.empty()) {
            fields.push_back(run);
        }
        return false;
    });
    for (std::size_t k = 0; k < keys.size(); ++k) {
        std::string_view value;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (EqualsIgnoringAsciiCase(fields[i], keys[k])) {
                value = i + 1 < fields.size() ? fields[i + 1] : last;
                break;
            }
        }
        values[k] = value.empty() ? kNonameServer : value;
    }
}

}  // namespace vistral
