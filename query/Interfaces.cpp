#include "query/Interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>

namespace vistral {
namespace {

in_addr_t AddressOf(const sockaddr* address) {
    return reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr;
}

// The source address the system picks for the limited broadcast, which names
// the interface it leaves by; nothing when it has no route.
std::optional<in_addr_t> LimitedBroadcastSource() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<in_addr_t> source;
    int on = 1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = INADDR_BROADCAST;
    to.sin_port = htons(9);  // connecting sends nothing; any port does
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0 &&
        connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
        local.sin_addr.s_addr != INADDR_ANY) {
        source = local.sin_addr.s_addr;
    }
    close(fd);
    return source;
}

std::uint32_t MaskOf(int prefix) {
    return prefix <= 0 ? 0 : ~std::uint32_t{0} << (32 - std::min(prefix, 32));
}

// The address the interface says, else (the C library gives the interface's
// own address when the system has none) the one the system routes as the
// network's broadcast; nothing for networks of one or two addresses.
std::optional<in_addr_t> BroadcastOf(const LocalNetwork& network, const sockaddr* said) {
    if (said != nullptr && said->sa_family == AF_INET && AddressOf(said) != network.address &&
        AddressOf(said) != INADDR_ANY) {
        return AddressOf(said);
    }
    if (network.prefix >= 31) {
        return std::nullopt;
    }
    return htonl(ntohl(network.address) | ~MaskOf(network.prefix));
}

}  // namespace

std::vector<LocalNetwork> LocalNetworks() {
    std::vector<LocalNetwork> networks;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return networks;
    }
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
            (entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        LocalNetwork network;
        network.interface = entry->ifa_name;
        network.address = AddressOf(entry->ifa_addr);
        if (entry->ifa_netmask != nullptr) {
            network.prefix = std::popcount(ntohl(AddressOf(entry->ifa_netmask)));
        }
        if ((entry->ifa_flags & IFF_BROADCAST) != 0) {
            network.broadcast = BroadcastOf(network, entry->ifa_broadaddr);
        }
        networks.push_back(std::move(network));
    }
    freeifaddrs(list);
    return networks;
}

std::vector<LocalNetwork> DirectedBroadcastNetworks() {
    std::vector<LocalNetwork> all = LocalNetworks();
    const std::optional<in_addr_t> limited = LimitedBroadcastSource();
    // The network the limited broadcast is sent from. Every host on its link
    // hears that broadcast, but one in another subnet there answers to its
    // source, which it may have no route to: only this network has it already.
    const LocalNetwork* reached = nullptr;
    for (const LocalNetwork& network : all) {
        if (limited && network.address == *limited) {
            reached = &network;
        }
    }
    std::vector<LocalNetwork> directed;
    for (const LocalNetwork& network : all) {
        const bool alreadyReached = reached != nullptr && network.interface == reached->interface &&
                                    network.broadcast == reached->broadcast;
        if (network.broadcast && !alreadyReached) {
            directed.push_back(network);
        }
    }
    return directed;
}

std::string NetworkText(const LocalNetwork& network) {
    in_addr base{};
    base.s_addr = htonl(ntohl(network.address) & MaskOf(network.prefix));
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &base, text, sizeof text);
    return std::string(text) + "/" + std::to_string(network.prefix);
}

}  // namespace vistral
