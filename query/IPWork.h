#pragma once
// Host name resolution, IPv4 only.

#include <string>
#include <string_view>

namespace vistral {

// The first IPv4 address of a host name or dotted address, in dotted decimal,
// or the empty text when the look-up fails. Blocks while a look-up runs.
std::string ResolveHost(std::string_view host);

// ResolveHost of this machine's own host name.
std::string LocalHostAddress();

}  // namespace vistral
