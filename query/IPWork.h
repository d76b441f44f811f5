#pragma once
// Host name resolution, IPv4 only.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vistral {

// A host name is at most 253 characters; a longer text is not looked up (the
// resolver takes a second over a 10 MB one before it refuses it).
inline constexpr std::size_t kLongestHostName = 253;
// A host name or dotted address to its dotted address; empty when it does not resolve.
using HostResolver = std::function<std::string(std::string_view)>;

// The first IPv4 address of a host name or dotted address, in dotted decimal,
// or the empty text when the look-up fails. Blocks while a look-up runs.
std::string ResolveHost(std::string_view host);

// The dotted form of a numeric address text (as ResolveHost reads one, so
// "127.1" too), without asking any name server; empty for a name.
std::string NumericHost(std::string_view host);

// This machine's own host name; empty when the system gives none.
std::string LocalHostName();

// ResolveHost of this machine's own host name.
std::string LocalHostAddress();

}  // namespace vistral
