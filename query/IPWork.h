#pragma once
// Host name resolution, IPv4 only.

#include <cstddef>
#include <string>
#include <string_view>

namespace vistral {

// A host name is at most 253 characters; a longer text is not looked up (the
// resolver takes a second over a 10 MB one before it refuses it).
inline constexpr std::size_t kLongestHostName = 253;

// The first IPv4 address of a host name or dotted address, in dotted decimal,
// or the empty text when the look-up fails. Blocks while a look-up runs.
std::string ResolveHost(std::string_view host);

// ResolveHost of this machine's own host name.
std::string LocalHostAddress();

}  // namespace vistral
