#pragma once
// Decoders of the three server information replies into the fields of a row.
// Pure functions: they read only the datagram and never past its end. The ping
// (field 15) is left empty for the caller to fill in.

#include <optional>
#include <string_view>

#include "query/ServerRow.h"

namespace vistral {

inline constexpr std::string_view kGoldSrcVersion = "1.1.2.5+";
inline constexpr std::string_view kSourceVersion = "1.0.0.18+";

// A Source 'I' reply. `sender` is the sender's "host:port", which becomes field 1.
// A reply that ends before its secure flag is dropped.
std::optional<ServerFields> DecodeSourceInfo(std::string_view datagram, std::string_view sender);

// A GoldSrc 'm' reply. A reply that ends before its password flag is dropped.
std::optional<ServerFields> DecodeGoldSrcInfo(std::string_view datagram, std::string_view sender);

// An 'i' reply to the info string query: every field from its own info keys.
ServerFields DecodeInfoString(std::string_view datagram);

// Any of the three, chosen by the reply's type; nothing for other datagrams.
std::optional<ServerFields> DecodeServerInfo(std::string_view datagram, std::string_view sender);

}  // namespace vistral
