#include "query/ServerRow.h"

#include <algorithm>
#include <array>

#include "query/StringWork.h"

namespace vistral {
namespace {

constexpr char kEscape = '\x1B';
constexpr char kEscapedSeparator = 'x';
constexpr char kEscapedEmpty = 'e';

// The length of `text` escaped.
std::size_t EscapedSize(std::string_view text) {
    if (text.empty()) {
        return 2;
    }
    std::size_t size = text.size();
    for (const char c : text) {
        size += c == kEscape || c == kRowSeparator;
    }
    return size;
}

// Appends `text` escaped, into room already reserved.
void AppendEscaped(std::string& out, std::string_view text) {
    if (text.empty()) {
        out += {kEscape, kEscapedEmpty};
        return;
    }
    for (const char c : text) {
        if (c == kEscape) {
            out += {kEscape, kEscape};
        } else if (c == kRowSeparator) {
            out += {kEscape, kEscapedSeparator};
        } else {
            out += c;
        }
    }
}

// Appends the text that the stored field `stored` stands for.
void AppendUnescaped(std::string& text, std::string_view stored) {
    text.reserve(text.size() + stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] != kEscape || i + 1 == stored.size()) {
            text += stored[i];
            continue;
        }
        switch (stored[++i]) {
            case kEscape:
                text += kEscape;
                break;
            case kEscapedSeparator:
                text += kRowSeparator;
                break;
            case kEscapedEmpty:
                break;
            default:
                text += {kEscape, stored[i]};
                break;
        }
    }
}

}  // namespace

std::string EscapeRowText(std::string_view text) {
    std::string stored;
    stored.reserve(EscapedSize(text));
    AppendEscaped(stored, text);
    return stored;
}

std::string UnescapeRowText(std::string_view stored) {
    std::string text;
    AppendUnescaped(text, stored);
    return text;
}

ServerRow JoinServerRow(const ServerFields& fields) {
    // Sized first: the row is built in one allocation.
    std::size_t size = fields.texts.size() - 1;
    for (const std::string& text : fields.texts) {
        size += EscapedSize(text);
    }
    ServerRow row;
    row.reserve(size);
    for (std::size_t i = 0; i < fields.texts.size(); ++i) {
        if (i > 0) {
            row += kRowSeparator;
        }
        AppendEscaped(row, fields.texts[i]);
    }
    return row;
}

ServerFields SplitServerRow(std::string_view row) {
    ServerFields fields;
    SplitServerRow(row, fields);
    return fields;
}

void SplitServerRow(std::string_view row, ServerFields& fields) {
    // One walk, reading each field as RowField does: runs of separators count
    // as one, and past its last field a row yields the last run walked again
    // (the bots count excepted, which is then unknown).
    std::array<std::string_view, kRowFieldCount> stored;
    std::size_t count = 0;
    std::string_view last;
    for (std::size_t p = 0; p < row.size() && count < kRowFieldCount;) {
        while (p < row.size() && row[p] == kRowSeparator) {
            ++p;
        }
        const std::size_t start = p;
        while (p < row.size() && row[p] != kRowSeparator) {
            ++p;
        }
        last = row.substr(start, p - start);
        if (!last.empty()) {
            stored[count++] = last;
        }
    }
    for (std::size_t i = count; i < kRowFieldCount; ++i) {
        stored[i] = last;
    }
    if (count < kRowFieldCount) {
        stored[kRowFieldCount - 1] = {};
    }
    for (std::size_t i = 0; i < kRowFieldCount; ++i) {
        fields.texts[i].clear();
        AppendUnescaped(fields.texts[i], stored[i]);
    }
}

std::string RowField(std::string_view row, Field field) {
    // Past its last field a walk yields that field again: a row stored before
    // the bots count was kept has no field 16, which is then unknown, not its ping.
    if (field == Field::Bots && FieldCount(row, kRowSeparator) < kRowFieldCount) {
        return {};
    }
    return UnescapeRowText(ExtractField(row, static_cast<std::size_t>(field), kRowSeparator));
}

void SetRowField(std::string& row, Field field, std::string_view text) {
    const auto wanted = static_cast<std::size_t>(field);
    std::size_t begin = 0;
    for (std::size_t n = 1; n < wanted; ++n) {
        const std::size_t separator = row.find(kRowSeparator, begin);
        if (separator == std::string::npos) {
            // The row ends before the field: empty fields up to it.
            for (; n < wanted; ++n) {
                row += kRowSeparator;
                if (n + 1 < wanted) {
                    AppendEscaped(row, {});
                }
            }
            begin = row.size();
            break;
        }
        begin = separator + 1;
    }
    const std::size_t end = std::min(row.find(kRowSeparator, begin), row.size());
    row.replace(begin, end - begin, EscapeRowText(text));
}

void KeepBotsCount(const ServerFields& before, ServerFields& after) {
    if (after[Field::Bots].empty()) {
        after[Field::Bots] = before[Field::Bots];
    }
}

bool KeepBotsCount(std::string_view before, std::string& after) {
    // Most rows have a count, and the check costs no split of either row.
    if (!RowField(after, Field::Bots).empty()) {
        return false;
    }
    const std::string bots = RowField(before, Field::Bots);
    if (bots.empty()) {
        return false;
    }
    ServerFields fields = SplitServerRow(after);
    fields[Field::Bots] = bots;
    after = JoinServerRow(fields);
    return true;
}

std::string_view RowKey(std::string_view row) {
    const std::size_t start = row.find_first_not_of(kRowSeparator);
    if (start == std::string_view::npos) {
        return {};
    }
    const std::size_t end = row.find(kRowSeparator, start);
    return row.substr(start, end == std::string_view::npos ? end : end - start);
}

}  // namespace vistral
