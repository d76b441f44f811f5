/*
 * Turns host text into dotted IPv4 text through the system resolver. ResolveHost and NumericHost
 * share one look-up, told apart by its flags, and the local address is that look-up of the
 * machine's own name. Failures come back as an empty string, not as an exception or error code.
 */
#include "query/IPWork.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <memory>

namespace vistral {
namespace {

std::string FirstAddress(std::string_view host, int flags) {
    if (host.empty() || host.size() > kLongestHostName) {
        return {};
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = flags;
    addrinfo* found = nullptr;
    if (getaddrinfo(std::string(host).c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return {};
    }
    // Frees the resolver's whole list on both returns below.
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> guard(found, freeaddrinfo);
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    char dotted[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address->sin_addr, dotted, sizeof dotted) == nullptr) {
        return {};
    }
    return dotted;
}

}  // namespace

std::string ResolveHost(std::string_view host) {
    return FirstAddress(host, 0);
}

std::string NumericHost(std::string_view host) {
    in_addr address{};
    if (inet_pton(AF_INET, std::string(host).c_str(), &address) == 1) {
        char dotted[INET_ADDRSTRLEN] = {};
        return inet_ntop(AF_INET, &address, dotted, sizeof dotted) ? dotted : "";
    }
    // The rarer numeric forms, read exactly as a look-up would read them.
    return FirstAddress(host, AI_NUMERICHOST);
}

std::string LocalHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    // The last byte stays zero, so the name is terminated even if the system cuts it short.
    if (gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
}

std::string LocalHostAddress() {
    const std::string name = LocalHostName();
    return name.empty() ? std::string() : ResolveHost(name);
}

}  // namespace vistral
