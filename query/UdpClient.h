#pragma once
// The one UDP socket every query goes out of and every reply comes back to.
// Every send names its target, so senders on several threads cannot divert each
// other's datagrams. Broadcasting is allowed for a broadcast send only.

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "query/IPWork.h"
#include "query/Wakeup.h"

namespace vistral {

struct Endpoint {
    in_addr_t address = 0;  // network byte order
    std::uint16_t port = 0;

    std::string Dotted() const;
    std::string Text() const;  // "a.b.c.d:port"
    bool operator==(const Endpoint&) const = default;
};

// The socket address of an endpoint.
sockaddr_in ToSockaddr(const Endpoint& endpoint);

// A dotted address, or a host name given to `resolve` (IPv4); nothing when it
// does not resolve.
std::optional<in_addr_t> ParseOrResolve(std::string_view host,
                                        const HostResolver& resolve = ResolveHost);

struct ReceivedDatagram {
    std::string bytes;
    Endpoint sender;
};

class UdpClient {
  public:
    // Binds to any local address; `localPort` 0 lets the system choose.
    explicit UdpClient(std::uint16_t localPort = 0);
    ~UdpClient();
    UdpClient(const UdpClient&) = delete;
    UdpClient& operator=(const UdpClient&) = delete;

    bool Send(const Endpoint& to, std::string_view datagram);
    // Resolves `host` (a dotted address or a name) first; false when it does not resolve.
    bool Send(std::string_view host, std::uint16_t port, std::string_view datagram);
    // To 255.255.255.255 at `port`.
    bool Broadcast(std::uint16_t port, std::string_view datagram);
    // To a broadcast address (the limited one or an interface's); gives 0 when
    // sent, else the system's error number.
    int SendBroadcast(const Endpoint& to, std::string_view datagram);

    // Each datagram of `datagrams`, in order, to each target in order (target by
    // target), in as few system calls as the socket takes. Stops at the first
    // datagram that cannot be sent; gives how many went out.
    std::size_t SendBatch(std::span<const sockaddr_in> targets,
                          std::span<const std::string_view> datagrams);

    // A datagram to its own target, for SendEach.
    struct Outgoing {
        sockaddr_in to;
        std::string_view bytes;
    };
    // The most messages one sendmmsg of SendBatch or SendEach takes.
    static constexpr std::size_t kSendChunk = 1024;
    // Each datagram to its own target, in order, kSendChunk to a system call.
    // One the system refuses (no route to its host, say) is passed over and the
    // rest still go, as separate sends would; gives how many went out.
    std::size_t SendEach(std::span<const Outgoing> datagrams);

    // The most datagrams one Receive takes.
    static constexpr std::size_t kReceiveBatch = 64;

    // The datagrams queued now, up to kReceiveBatch of at most 3000 bytes each,
    // taken in one system call, in the order they came; waits at most `wait`
    // (no limit when empty) when none is queued. A longer datagram would be cut: it is dropped and
    // counted. One thread reads. A signal of `wakeup` ends the wait at once.
    // With `gather`, a wait that the first datagram of a burst ends lasts that
    // much longer, so the rest of the burst is read with it, in one wakeup.
    std::vector<ReceivedDatagram> Receive(WaitLimit wait, Wakeup* wakeup = nullptr,
                                          std::chrono::milliseconds gather = {});
    std::size_t TruncatedCount() const { return truncated_; }
    // Datagrams the system dropped because the receive queue was full, as known
    // from the latest datagram read (the system tells it with each datagram
    // queued after a drop).
    std::size_t DroppedCount() const { return dropped_; }

    std::uint16_t LocalPort() const;
    // The socket itself, for reading its options.
    int Descriptor() const { return fd_; }
    std::size_t SentCount() const { return sent_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Why the socket could not be opened; empty when it is open.
    const std::string& OpenError() const { return openError_; }
    // Why the latest broadcast that failed could not be sent; empty when none failed.
    std::string BroadcastError() const;

  private:
    struct ReceiveBuffers;
    // Read `count` datagrams of the buffers that recvmmsg filled.
    void TakeReceived(std::size_t count, std::vector<ReceivedDatagram>& into);

    int fd_ = -1;
    std::string openError_;
    std::atomic<std::size_t> sent_{0};
    std::atomic<int> broadcastErrno_{0};
    std::atomic<std::size_t> truncated_{0};
    std::atomic<std::size_t> dropped_{0};
    std::unique_ptr<ReceiveBuffers> receive_;  // made at the first Receive
    // Plain sends share the socket; a broadcast holds it alone while the socket
    // allows broadcasting, so no other datagram goes out with that permission.
    std::shared_mutex broadcastGate_;
};

}  // namespace vistral
