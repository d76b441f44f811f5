#pragma once
// A server's state as one line of text: 16 fields joined by the byte 0x86, keyed
// by field 1, the address host:port.
//
// The texts a server sends may be empty or hold the byte 0x86 (it is a UTF-8
// continuation byte, in "ц" for one). So that every field keeps its position
// when the row is split again, each field is stored escaped: 0x1B stands for an
// escape, "\x1B\x1B" for 0x1B itself, "\x1B" "x" for 0x86 and "\x1B" "e" for an
// empty text. A stored field is never empty and never holds the separator.
//
// Field 16, the bots count, came after the other fields so that their numbers
// stay: decimal digits, or empty when the reply told none (stored as "\x1B" "e",
// never as "0"). A row of 15 fields reads with that field empty: unknown.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace vistral {

inline constexpr char kRowSeparator = '\x86';
inline constexpr std::size_t kRowFieldCount = 16;

enum class Field : std::size_t {
    Address = 1,
    Name,
    Map,
    Folder,
    Game,
    Protocol,
    Players,
    Max,
    ServerType,
    Os,
    Password,
    Secure,
    Version,
    Engine,
    Ping,
    Bots,
};

using ServerRow = std::string;

// The fields of one row, unescaped; field n is at index n - 1.
struct ServerFields {
    std::array<std::string, kRowFieldCount> texts;

    std::string& operator[](Field f) { return texts[static_cast<std::size_t>(f) - 1]; }
    const std::string& operator[](Field f) const { return texts[static_cast<std::size_t>(f) - 1]; }
    bool operator==(const ServerFields&) const = default;
};

ServerRow JoinServerRow(const ServerFields& fields);
ServerFields SplitServerRow(std::string_view row);
// The same into `fields`, whose strings keep their room: rows split one after
// the other into one ServerFields cost no allocation once it has grown.
void SplitServerRow(std::string_view row, ServerFields& fields);
std::string RowField(std::string_view row, Field field);

// Sets one field of a row as stored, in place: the row stays one string, and
// the other fields are left as they are. A row with fewer fields gets empty ones
// up to it.
void SetRowField(std::string& row, Field field, std::string_view text);

// Field 1 as stored in the row (escaped), the key that rows are matched by.
std::string_view RowKey(std::string_view row);

// An info-string reply tells no bots: a row from one keeps the count that
// `before`, the same server's row from its other reply, told.
void KeepBotsCount(const ServerFields& before, ServerFields& after);
// The same for two rows as stored; false when `after` is left as it was.
bool KeepBotsCount(std::string_view before, std::string& after);

std::string EscapeRowText(std::string_view text);
std::string UnescapeRowText(std::string_view stored);

}  // namespace vistral
