#pragma once
// This computer's IPv4 networks, read from its interfaces: what a broadcast
// on every interface goes to, and what the range dialog offers.

#include <netinet/in.h>

#include <optional>
#include <string>
#include <vector>

namespace vistral {

struct LocalNetwork {
    std::string interface;  // its name, e.g. "eth0"
    in_addr_t address = 0;  // this computer's address on it, network byte order
    int prefix = 32;        // the netmask's length
    // The directed broadcast address, when the interface broadcasts.
    std::optional<in_addr_t> broadcast;
    bool operator==(const LocalNetwork&) const = default;
};

// Every IPv4 address of an interface that is up, loopback left out, in the
// system's order.
std::vector<LocalNetwork> LocalNetworks();

// The networks of LocalNetworks() that have a broadcast address, but for the
// one the limited broadcast (255.255.255.255) is sent from (and any other
// address of that network on the same interface): it has that broadcast
// already, and would otherwise be asked twice. Another subnet on that
// interface stays: its hosts hear the limited broadcast too, but answer to
// its source, which they may have no route to; their own network's directed
// broadcast comes from an address in it.
std::vector<LocalNetwork> DirectedBroadcastNetworks();

// "a.b.c.d/prefix" of the network itself (host bits cleared).
std::string NetworkText(const LocalNetwork& network);

}  // namespace vistral
