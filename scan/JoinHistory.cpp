/*
 * Keeps the list of joined servers and stores it as text. RecordJoin changes the list in memory;
 * WriteJoinHistory formats it whole and hands it to WriteFileAtomically. ReadJoinHistory goes the
 * other way, through ParseJoinHistory and ParseLine, and one bad line gives an empty list with an
 * error in place of a partial one. The field order and the escapes must stay the same on both
 * sides.
 */
#include "scan/JoinHistory.h"

#include <algorithm>
#include <charconv>

#include "scan/SafeFile.h"
#include "scan/WatchListEditor.h"

namespace vistral {
namespace {

// A file fifty entries long is a few kilobytes; anything far beyond is not ours.
constexpr std::size_t kFileLimit = 1 << 20;
// Bytes of one field as written, counted before its escapes are undone.
constexpr std::size_t kFieldLimit = 4096;

// Leaves no raw tab or line break in the text, so the reader can split on them first and undo the
// escapes after. The backslash is doubled so that a backslash followed by the letter n is not read
// back as a line break.
void Escape(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
}

// Appends to `out`, which must start empty. A lone backslash at the end or an unknown letter after
// one gives false, and `out` then holds the part read so far.
bool Unescape(std::string_view text, std::string& out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) {
            return false;
        }
        switch (text[i]) {
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                return false;
        }
    }
    return true;
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        // For the last field `tab` is npos, and the length, still larger than what is left, takes
        // the rest. Two tabs in a row give an empty field, and an empty line gives one empty
        // field, not none.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

// Why `line` is no entry; empty when `entry` holds it.
std::string ParseLine(std::string_view line, JoinedServer& entry) {
    const std::vector<std::string_view> fields = SplitTabs(line);
    if (fields.size() != 5) {
        return "not five fields";
    }
    const std::string_view time = fields[0];
    // The number must fill the field: "12x" stops at the x and is refused, and so is "-5", which
    // parses but is below zero.
    if (time.empty() ||
        std::from_chars(time.data(), time.data() + time.size(), entry.time).ptr !=
            time.data() + time.size() ||
        entry.time < 0) {
        return "no time";
    }
    // In the order FormatJoinHistory writes them, which is not the order of the struct's members.
    std::string* texts[] = {&entry.address, &entry.game, &entry.map, &entry.name};
    for (std::size_t i = 0; i < 4; ++i) {
        if (fields[i + 1].size() > kFieldLimit || !Unescape(fields[i + 1], *texts[i])) {
            return "a damaged text";
        }
    }
    // Only an address that StoredMonitorEntry gives back unchanged is taken. Spaces and control
    // characters are refused besides; the unsigned char keeps bytes above 127 from counting as
    // negative and so as control characters.
    const auto stored = StoredMonitorEntry(entry.address);
    if (!stored || *stored != entry.address ||
        std::any_of(entry.address.begin(), entry.address.end(),
                    [](unsigned char c) { return c <= ' ' || c == 0x7F; })) {
        return "no server address";
    }
    return {};
}

}  // namespace

void RecordJoin(std::vector<JoinedServer>& history, JoinedServer joined) {
    // `joined` is a copy, so it stays whole even if the caller passed an entry of this very list.
    std::erase_if(history, [&](const JoinedServer& old) { return old.address == joined.address; });
    history.insert(history.begin(), std::move(joined));
    if (history.size() > kJoinHistorySize) {
        // The newest are in front, so cutting the end drops the oldest.
        history.resize(kJoinHistorySize);
    }
}

std::string FormatJoinHistory(const std::vector<JoinedServer>& history) {
    std::string bytes;
    for (const JoinedServer& entry : history) {
        bytes += std::to_string(entry.time);
        for (const std::string* text : {&entry.address, &entry.game, &entry.map, &entry.name}) {
            bytes += '\t';
            Escape(bytes, *text);
        }
        bytes += '\n';
    }
    return bytes;
}

JoinHistoryParse ParseJoinHistory(std::string_view bytes) {
    JoinHistoryParse parse;
    std::size_t number = 0;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view line = bytes.substr(0, end);
        // A closing line break leaves nothing behind it and makes no extra line, but a blank line
        // in between is an entry without its five fields.
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        ++number;
        JoinedServer entry;
        if (std::string why = ParseLine(line, entry); !why.empty()) {
            parse.history.clear();
            parse.error = "line " + std::to_string(number) + ": " + why;
            return parse;
        }
        // Tested before the search for duplicates: with 50 addresses held, one more line breaks
        // the file even if its address is known.
        if (parse.history.size() == kJoinHistorySize) {
            parse.history.clear();
            parse.error = "more than " + std::to_string(kJoinHistorySize) + " entries";
            return parse;
        }
        // Newest first in the file; a later line of an address already read is older.
        if (std::none_of(parse.history.begin(), parse.history.end(),
                         [&](const JoinedServer& e) { return e.address == entry.address; })) {
            parse.history.push_back(std::move(entry));
        }
    }
    return parse;
}

JoinHistoryRead ReadJoinHistory(const std::string& path) {
    FileRead file = ReadWholeFile(path, kFileLimit);
    JoinHistoryRead read;
    read.missing = file.missing;
    read.error = std::move(file.error);
    // A missing file is no error: the history is empty and `missing` tells why.
    if (!read.missing && read.error.empty()) {
        JoinHistoryParse parse = ParseJoinHistory(file.bytes);
        read.history = std::move(parse.history);
        if (!parse.error.empty()) {
            read.error = path + ", " + parse.error;
        }
    }
    return read;
}

std::string WriteJoinHistory(const std::string& path, const std::vector<JoinedServer>& history) {
    return WriteFileAtomically(path, FormatJoinHistory(history));
}

}  // namespace vistral
