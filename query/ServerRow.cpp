#include "query/ServerRow.h"

#include "query/StringWork.h"

namespace vistral {
namespace {

constexpr char kEscape = '\x1B';
constexpr char kEscapedSeparator = 'x';
constexpr char kEscapedEmpty = 'e';

}  // namespace

std::string EscapeRowText(std::string_view text) {
    if (text.empty()) {
        return {kEscape, kEscapedEmpty};
    }
    std::string stored;
    stored.reserve(text.size());
    for (const char c : text) {
        if (c == kEscape) {
            stored += {kEscape, kEscape};
        } else if (c == kRowSeparator) {
            stored += {kEscape, kEscapedSeparator};
        } else {
            stored += c;
        }
    }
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
    ServerRow row;
    for (std::size_t i = 0; i < fields.texts.size(); ++i) {
        if (i > 0) {
            row += kRowSeparator;
        }
        row += EscapeRowText(fields.texts[i]);
    }
    return row;
}

ServerFields SplitServerRow(std::string_view row) {
    ServerFields fields;
    for (std::size_t i = 0; i < kRowFieldCount; ++i) {
        fields.texts[i] = UnescapeRowText(ExtractField(row, i + 1, kRowSeparator));
    }
    return fields;
}

std::string RowField(std::string_view row, Field field) {
    return UnescapeRowText(ExtractField(row, static_cast<std::size_t>(field), kRowSeparator));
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
