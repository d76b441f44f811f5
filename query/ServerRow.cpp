#include "query/ServerRow.h"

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

}  // namespace

std::string EscapeRowText(std::string_view text) {
    std::string stored;
    stored.reserve(EscapedSize(text));
    AppendEscaped(stored, text);
    return stored;
}

std::string UnescapeRowText(std::string_view stored) {
    std::string text;
    text.reserve(stored.size());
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
    for (std::size_t i = 0; i < kRowFieldCount; ++i) {
        fields.texts[i] = RowField(row, static_cast<Field>(i + 1));
    }
    return fields;
}

std::string RowField(std::string_view row, Field field) {
    // Past its last field a walk yields that field again: a row stored before
    // the bots count was kept has no field 16, which is then unknown, not its ping.
    if (field == Field::Bots && FieldCount(row, kRowSeparator) < kRowFieldCount) {
        return {};
    }
    return UnescapeRowText(ExtractField(row, static_cast<std::size_t>(field), kRowSeparator));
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
