/*
 * Sends and receives IPv4 datagrams through one UDP socket. The constructor opens and binds it; a
 * failure leaves fd_ at -1 and the reason in openError_. Plain sends and batches hold
 * broadcastGate_ shared, while a broadcast holds it alone for as long as SO_BROADCAST is on.
 * Receive reads a batch without blocking, waits only when the queue is empty, and has TakeReceived
 * copy the filled buffers into datagrams of their own. Those buffers are one set used again by
 * each call, so sends may come from several threads but Receive from one.
 */
#include "query/UdpClient.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "query/Packets.h"
#include "query/SendMessages.h"

namespace vistral {

// What one recvmmsg fills: a buffer, a sender and room for the drop count for
// each datagram of a batch.
struct UdpClient::ReceiveBuffers {
    // CMSG_SPACE adds the control header and its padding to the four bytes of the count; with room
    // for the bare number the system could not deliver it.
    static constexpr std::size_t kControlSize = CMSG_SPACE(sizeof(std::uint32_t));
    std::vector<char> bytes = std::vector<char>(kReceiveBatch * kReceiveBufferSize);
    std::array<sockaddr_in, kReceiveBatch> senders{};
    std::array<iovec, kReceiveBatch> parts{};
    std::array<std::array<char, kControlSize>, kReceiveBatch> control{};
    std::array<mmsghdr, kReceiveBatch> messages{};

    // Every message back to its empty buffers, as recvmmsg wants them.
    void Reset() {
        for (std::size_t i = 0; i < kReceiveBatch; ++i) {
            // The buffers lie end to end in `bytes`: message 2 starts at 2 * kReceiveBufferSize.
            parts[i] = iovec{bytes.data() + i * kReceiveBufferSize, kReceiveBufferSize};
            msghdr& m = messages[i].msg_hdr;
            // recvmmsg writes the name length, control length and flags back into the header, so
            // one used before would offer the next read the wrong room.
            m = msghdr{};
            m.msg_name = &senders[i];
            m.msg_namelen = sizeof senders[i];
            m.msg_iov = &parts[i];
            m.msg_iovlen = 1;
            m.msg_control = control[i].data();
            m.msg_controllen = control[i].size();
            messages[i].msg_len = 0;
        }
    }
};

sockaddr_in ToSockaddr(const Endpoint& e) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The address is in network order already and is copied as it is; the port is in host order
    // and is swapped.
    a.sin_addr.s_addr = e.address;
    a.sin_port = htons(e.port);
    return a;
}

std::string Endpoint::Dotted() const {
    char text[INET_ADDRSTRLEN] = {};
    in_addr a{};
    a.s_addr = address;
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

std::string Endpoint::Text() const {
    return Dotted() + ":" + std::to_string(port);
}

std::optional<in_addr_t> ParseOrResolve(std::string_view host, const HostResolver& resolve) {
    in_addr a{};
    // inet_pton reads up to a zero byte, which a string_view does not promise.
    const std::string text(host);
    if (inet_pton(AF_INET, text.c_str(), &a) == 1) {
        return a.s_addr;
    }
    // Asked only when the text is no dotted address. Its answer must be a dotted address itself;
    // an empty one means the name did not resolve.
    const std::string dotted = resolve(host);
    if (dotted.empty() || inet_pton(AF_INET, dotted.c_str(), &a) != 1) {
        return std::nullopt;
    }
    return a.s_addr;
}

UdpClient::UdpClient(std::uint16_t localPort) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        openError_ = std::string("cannot open a UDP socket: ") + std::strerror(errno);
        return;
    }
    // Replies to a sweep come back in a burst; a large receive queue keeps them
    // until the listener reads them (50,000 servers overflow 8 MiB). It is a
    // limit, not an allocation. Forcing the size needs privilege; without it the
    // system's limit applies.
    const int queueBytes = 64 << 20;
    if (setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &queueBytes, sizeof queueBytes) != 0) {
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &queueBytes, sizeof queueBytes);
    }
    // Each datagram queued after the queue overflowed says how many were lost.
    const int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
    // INADDR_ANY is zero, the same in either byte order, so it needs no htonl.
    Endpoint any{INADDR_ANY, localPort};
    const sockaddr_in local = ToSockaddr(any);
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // The message is built before close, which may change errno. With fd_ back at -1, IsOpen
        // is false, Receive returns at once and the destructor closes nothing twice.
        openError_ = "cannot bind the UDP socket to port " + std::to_string(localPort) + ": " +
                     std::strerror(errno);
        close(fd_);
        fd_ = -1;
    }
}

UdpClient::~UdpClient() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool UdpClient::Send(const Endpoint& to, std::string_view datagram) {
    // Shared: sends run side by side, but wait while a broadcast has the socket to itself.
    const std::shared_lock gate(broadcastGate_);
    const sockaddr_in target = ToSockaddr(to);
    const bool sent =
        sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&target),
               sizeof target) == static_cast<ssize_t>(datagram.size());
    // Adds 1 or 0; a datagram sent in part counts as not sent.
    sent_ += sent;
    return sent;
}

bool UdpClient::Send(std::string_view host, std::uint16_t port, std::string_view datagram) {
    const auto address = ParseOrResolve(host);
    // The name is resolved before the inner Send takes the gate, so a slow lookup holds up no
    // broadcast.
    return address && Send(Endpoint{*address, port}, datagram);
}

bool UdpClient::Broadcast(std::uint16_t port, std::string_view datagram) {
    return SendBroadcast(Endpoint{INADDR_BROADCAST, port}, datagram) == 0;
}

int UdpClient::SendBroadcast(const Endpoint& to, std::string_view datagram) {
    // Waits for the sends under way to end and keeps new ones out until the permission is off
    // again.
    const std::unique_lock gate(broadcastGate_);
    int on = 1;
    if (setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        const int error = errno;
        broadcastErrno_ = error;
        return error;
    }
    const sockaddr_in target = ToSockaddr(to);
    const bool sent =
        sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&target),
               sizeof target) == static_cast<ssize_t>(datagram.size());
    // errno is read before the setsockopt below, which could overwrite it.
    const int error = sent ? 0 : errno;
    if (!sent) {
        broadcastErrno_ = error;
    }
    int off = 0;
    setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &off, sizeof off);
    sent_ += sent;
    return error;
}

std::string UdpClient::BroadcastError() const {
    // Read once, so that the test and the text speak of the same error even if another thread's
    // broadcast fails in between.
    const int error = broadcastErrno_;
    return error == 0 ? std::string() : std::strerror(error);
}

std::size_t UdpClient::SendBatch(std::span<const sockaddr_in> targets,
                                 std::span<const std::string_view> datagrams) {
    constexpr std::size_t kMaxMessages = kSendChunk;
    const std::shared_lock gate(broadcastGate_);
    std::vector<mmsghdr> messages;
    std::vector<iovec> parts;
    // One chunk at most is reserved: 600 targets with 3 datagrams make 1800 messages, sent as 1024
    // and then 776.
    messages.reserve(std::min(targets.size() * datagrams.size(), kMaxMessages));
    parts.reserve(messages.capacity());
    std::size_t sent = 0;
    std::size_t next = 0;  // the next datagram to queue, counted over all targets
    const std::size_t total = targets.size() * datagrams.size();
    // With no targets or no datagrams the total is 0 and the loop is not entered, so the divisions
    // by datagrams.size() below never see a zero.
    while (next < total) {
        messages.clear();
        parts.clear();
        for (; next < total && messages.size() < kMaxMessages; ++next) {
            // `next` numbers the pairs target by target: with 3 datagrams, 7 is datagram 7 % 3 = 1
            // for target 7 / 3 = 2.
            const std::string_view bytes = datagrams[next % datagrams.size()];
            // The cast only fits the iovec type, which has no const; sending does not write to the
            // bytes.
            parts.push_back(iovec{const_cast<char*>(bytes.data()), bytes.size()});
            mmsghdr m{};
            m.msg_hdr.msg_name = const_cast<sockaddr_in*>(&targets[next / datagrams.size()]);
            m.msg_hdr.msg_namelen = sizeof(sockaddr_in);
            messages.push_back(m);
        }
        // The pointers into `parts` are set once it has stopped growing, since a push_back that
        // reallocates would leave earlier ones dangling.
        for (std::size_t i = 0; i < messages.size(); ++i) {
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        std::size_t done = 0;
        while (done < messages.size()) {
            // The system may take fewer messages than offered; the next call goes on from `done`.
            const int count = sendmmsg(fd_, messages.data() + done,
                                       static_cast<unsigned>(messages.size() - done), 0);
            if (count <= 0) {
                if (count < 0 && errno == EINTR) {
                    continue;
                }
                // `sent` holds the finished chunks and `done` this one's: a failure at the tenth
                // message of the second chunk gives 1024 + 9 = 1033.
                sent_ += sent + done;
                return sent + done;
            }
            for (int i = 0; i < count; ++i) {
                // A datagram the socket took only in part counts as not sent.
                if (messages[done].msg_len != parts[done].iov_len) {
                    sent_ += sent + done;
                    return sent + done;
                }
                ++done;
            }
        }
        sent += done;
    }
    sent_ += sent;
    return sent;
}

std::size_t UdpClient::SendEach(std::span<const Outgoing> datagrams) {
    const std::shared_lock gate(broadcastGate_);
    std::array<mmsghdr, kSendChunk> messages;
    std::array<iovec, kSendChunk> parts;
    std::size_t sent = 0;
    while (!datagrams.empty()) {
        // 2500 datagrams go as 1024, 1024 and 452; the arrays are filled again for each round, and
        // only the first `count` entries are used.
        const std::size_t count = std::min(datagrams.size(), kSendChunk);
        for (std::size_t i = 0; i < count; ++i) {
            const Outgoing& d = datagrams[i];
            parts[i] = iovec{const_cast<char*>(d.bytes.data()), d.bytes.size()};
            messages[i] = mmsghdr{};
            // Addresses and bytes are borrowed from the caller, who must keep them until SendEach
            // returns.
            messages[i].msg_hdr.msg_name = const_cast<sockaddr_in*>(&d.to);
            messages[i].msg_hdr.msg_namelen = sizeof d.to;
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        sent += SendMessages(fd_, std::span(messages.data(), count));
        // Moves on by what was offered, not by what went out, so a refused datagram is not tried
        // again and the loop ends.
        datagrams = datagrams.subspan(count);
    }
    sent_ += sent;
    return sent;
}

std::vector<ReceivedDatagram> UdpClient::Receive(WaitLimit wait, Wakeup* wakeup,
                                                 std::chrono::milliseconds gather) {
    std::vector<ReceivedDatagram> received;
    if (fd_ < 0) {
        return received;
    }
    // Made here, so a client that only sends never holds the receive buffers.
    if (!receive_) {
        receive_ = std::make_unique<ReceiveBuffers>();
    }
    const auto read = [&] {
        receive_->Reset();
        return recvmmsg(fd_, receive_->messages.data(), kReceiveBatch, MSG_DONTWAIT, nullptr);
    };
    // What is queued is read at once: a burst drains without a wait for each.
    int count = read();
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // Time over, a signal or an interruption all give an empty result; a caller that wants
        // more calls again.
        if (!WaitReadable(fd_, wakeup, wait)) {
            return received;
        }
        if (gather.count() > 0 && wakeup != nullptr) {
            // Ended at once by a signal, which is left for the next wait.
            WaitReadable(wakeup->Descriptor(), nullptr, gather);
        } else if (gather.count() > 0) {
            std::this_thread::sleep_for(gather);
        }
        // This read may still find nothing, as the system can discard a datagram after reporting
        // it; what exceeds the batch stays queued for the next call.
        count = read();
    }
    if (count > 0) {
        TakeReceived(static_cast<std::size_t>(count), received);
    }
    return received;  // or an error the socket reports: nothing to read
}

void UdpClient::TakeReceived(std::size_t count, std::vector<ReceivedDatagram>& into) {
    // An upper bound, since cut and empty datagrams are left out.
    into.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        msghdr& m = receive_->messages[i].msg_hdr;
        // Done before the skips below, so that a datagram that is itself discarded still brings
        // its drop count.
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL) {
                std::uint32_t drops = 0;
                // Copied bytewise, as control data need not be aligned for a 32-bit read.
                std::memcpy(&drops, CMSG_DATA(c), sizeof drops);
                // The system tells the total since the socket was made, not the loss since the
                // last datagram, so the largest is kept and nothing is added up: 5, 5 and 9 give
                // 9.
                dropped_ = std::max<std::size_t>(dropped_, drops);
            }
        }
        if (m.msg_flags & MSG_TRUNC) {
            ++truncated_;  // longer than the buffer: read whole it never was
            continue;
        }
        if (receive_->messages[i].msg_len == 0) {
            continue;  // an empty datagram: nothing to read
        }
        const sockaddr_in& from = receive_->senders[i];
        // The bytes are copied because the next Receive fills the same buffers.
        into.push_back(
            ReceivedDatagram{std::string(static_cast<const char*>(receive_->parts[i].iov_base),
                                         receive_->messages[i].msg_len),
                             Endpoint{from.sin_addr.s_addr, ntohs(from.sin_port)}});
    }
}

std::uint16_t UdpClient::LocalPort() const {
    sockaddr_in local{};
    socklen_t size = sizeof local;
    // Asks the system, which knows the port it chose when 0 was requested. On a socket that did
    // not open the call fails and gives 0.
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &size) != 0) {
        return 0;
    }
    return ntohs(local.sin_port);
}

}  // namespace vistral
