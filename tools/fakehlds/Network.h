#pragma once
// UDP sockets and TCP listeners on the configured addresses.

#include <netinet/in.h>

#include <cstdint>
#include <string>

namespace fakehlds {

// An owned file descriptor, closed when dropped.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

  private:
    int fd_;
};

// Lets the process open as many sockets as the hard limit allows; gives the
// new soft limit.
std::uint64_t RaiseFileLimit();

// A non-blocking UDP socket bound to ip:port with SO_REUSEADDR; an invalid
// descriptor and `error` set when that fails.
FileDescriptor BindUdp(const std::string& ip, std::uint16_t port, std::string& error);

// A non-blocking TCP listener on ip:port with SO_REUSEADDR, as BindUdp.
FileDescriptor ListenTcp(const std::string& ip, std::uint16_t port, std::string& error);

// "ip:port" of a peer.
std::string PeerText(const sockaddr_in& peer);

}  // namespace fakehlds
