#pragma once
// Decoders of the three server information replies into the fields of a row.
// Pure functions: they read only the datagram and never past its end. The ping
// (field 15) is left empty for the caller to fill in; the bots count (field 16)
// is empty where a reply tells none.

#include <optional>
#include <string_view>

#include "query/ServerRow.h"

namespace vistral {

inline constexpr std::string_view kGoldSrcVersion = "1.1.2.5+";
inline constexpr std::string_view kSourceVersion = "1.0.0.18+";

// A Source 'I' reply. `sender` is the sender's "host:port", which becomes field 1.
// Only a whole reply is a server: one whose texts each end inside the datagram,
// with every byte up to its secure flag present and its flags 0 or 1.
std::optional<ServerFields> DecodeSourceInfo(std::string_view datagram, std::string_view sender);

// A GoldSrc 'm' reply, whole as above: its texts end inside the datagram, and
// two bytes follow the password flag. The bots count (field 16) is known only
// when the modification fields, secure flag and count end at the datagram's
// end; otherwise it is left empty.
std::optional<ServerFields> DecodeGoldSrcInfo(std::string_view datagram, std::string_view sender);

// An 'i' reply to the info string query: field 1 is `sender`, every other field
// comes from its own info key. It has no bots count: field 16 stays empty.
ServerFields DecodeInfoString(std::string_view datagram, std::string_view sender);

// Any of the three, chosen by the reply's type; nothing for other datagrams.
std::optional<ServerFields> DecodeServerInfo(std::string_view datagram, std::string_view sender);

}  // namespace vistral
