/*
 * Opens IPv4 sockets that are non-blocking and closed on exec, and ties each descriptor to one
 * owner. UDP and TCP share a single bind routine, which reports failure through an invalid
 * descriptor and an error text.
 */
#include "Network.h"

#include <arpa/inet.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fakehlds {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this check, assigning an object to itself would close the descriptor it is meant to
    // keep.
    if (this != &other) {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = other.fd_;
        // The source gives up its descriptor; otherwise both destructors would close the same
        // number.
        other.fd_ = -1;
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

std::uint64_t RaiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 0;
    }
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    // Read back because setrlimit may have been refused; the result is the limit really in force.
    getrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_cur;
}

namespace {

constexpr int kListenBacklog = 64;

// On failure the local descriptor closes itself on return, after the error text has been built
// from errno.
FileDescriptor Bind(int type, const std::string& ip, std::uint16_t port, std::string& error) {
    const std::string where = ip + ":" + std::to_string(port);
    FileDescriptor fd(socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        error = "socket for " + where + ": " + std::strerror(errno);
        return fd;
    }
    const int on = 1;
    // Lets a restarted process bind a TCP port while old connections on it are still in TIME_WAIT.
    setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, ip.c_str(), &address.sin_addr);
    if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = "bind " + where + ": " + std::strerror(errno);
        return FileDescriptor();
    }
    if (type == SOCK_STREAM && listen(fd.get(), kListenBacklog) != 0) {
        error = "listen " + where + ": " + std::strerror(errno);
        return FileDescriptor();
    }
    return fd;
}

}  // namespace

FileDescriptor BindUdp(const std::string& ip, std::uint16_t port, std::string& error) {
    return Bind(SOCK_DGRAM, ip, port, error);
}

FileDescriptor ListenTcp(const std::string& ip, std::uint16_t port, std::string& error) {
    return Bind(SOCK_STREAM, ip, port, error);
}

std::string PeerText(const sockaddr_in& peer) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(peer.sin_port));
}

}  // namespace fakehlds
