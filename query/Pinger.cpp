#include "query/Pinger.h"

#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "query/SendMessages.h"

namespace vistral {
namespace {

// The raw ICMP socket's type filter (ICMP_FILTER of <linux/icmp.h>, which
// cannot be included beside <netinet/ip_icmp.h>): a set bit drops that type.
constexpr int kIcmpFilter = 1;

std::uint16_t Checksum(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        sum += static_cast<std::uint32_t>(bytes[i] << 8 | bytes[i + 1]);
    }
    if (size % 2) {
        sum += static_cast<std::uint32_t>(bytes[size - 1] << 8);
    }
    while (sum >> 16) {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return htons(static_cast<std::uint16_t>(~sum));
}

class IcmpPinger : public Pinger {
  public:
    IcmpPinger(int fd, bool raw);
    ~IcmpPinger() override;
    IcmpPinger(const IcmpPinger&) = delete;
    IcmpPinger& operator=(const IcmpPinger&) = delete;

    bool SendEcho(in_addr_t to) override;
    std::size_t SendEchoes(std::span<const in_addr_t> to) override;
    std::optional<in_addr_t> ReceiveReply(WaitLimit wait, Wakeup* wakeup) override;
    void ReceiveReplies(WaitLimit wait, Wakeup* wakeup, std::vector<in_addr_t>& senders) override;
    std::size_t OtherMessagesRead() const override { return others_; }

  private:
    // Appends the senders of at most `most` echo replies meant for us to
    // `senders`, waiting for the first as ReceiveReply does.
    void Receive(WaitLimit wait, Wakeup* wakeup, std::size_t most, std::vector<in_addr_t>& senders);
    // The identifier of an echo reply; nothing for any other message. The
    // datagram socket delivers only replies to its own requests (and puts its
    // own identifier in them); a raw socket gets every process's.
    std::optional<std::uint16_t> ReplyOf(const std::uint8_t* packet, std::size_t count) const;

    int fd_;
    bool raw_;
    std::uint16_t id_;
    // Requests may go out from more than one thread.
    std::atomic<std::uint16_t> sequence_{0};
    std::atomic<std::size_t> others_{0};
};

}  // namespace

std::size_t Pinger::SendEchoes(std::span<const in_addr_t> to) {
    std::size_t sent = 0;
    for (const in_addr_t host : to) {
        sent += SendEcho(host) ? 1 : 0;
    }
    return sent;
}

void Pinger::ReceiveReplies(WaitLimit wait, Wakeup* wakeup, std::vector<in_addr_t>& senders) {
    if (const auto sender = ReceiveReply(wait, wakeup)) {
        senders.push_back(*sender);
    }
}

std::unique_ptr<Pinger> Pinger::Open() {
    int fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) {
        return std::make_unique<IcmpPinger>(fd, true);
    }
    fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) {
        return std::make_unique<IcmpPinger>(fd, false);
    }
    return nullptr;
}

IcmpPinger::IcmpPinger(int fd, bool raw)
    : fd_(fd), raw_(raw), id_(static_cast<std::uint16_t>(getpid() & 0xFFFF)) {
    if (raw_) {
        // A raw socket would get a copy of every ICMP message the machine
        // receives, such as the port-unreachable each sweep datagram to a closed
        // port draws: let only echo replies through.
        const std::uint32_t dropped = ~(std::uint32_t{1} << ICMP_ECHOREPLY);
        setsockopt(fd_, SOL_RAW, kIcmpFilter, &dropped, sizeof dropped);
    }
    // Echo replies of a whole sweep arrive together: room for them all.
    const int queueBytes = 4 << 20;
    if (setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &queueBytes, sizeof queueBytes) != 0) {
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &queueBytes, sizeof queueBytes);
    }
}

IcmpPinger::~IcmpPinger() {
    close(fd_);
}

bool IcmpPinger::SendEcho(in_addr_t to) {
    return SendEchoes(std::span(&to, 1)) == 1;
}

std::size_t IcmpPinger::SendEchoes(std::span<const in_addr_t> to) {
    // Requests are header only: what a batch needs fits on the stack.
    constexpr std::size_t kBatch = 64;
    std::array<icmphdr, kBatch> headers{};
    std::array<sockaddr_in, kBatch> targets{};
    std::array<iovec, kBatch> parts{};
    std::array<mmsghdr, kBatch> messages{};
    std::size_t sent = 0;
    while (!to.empty()) {
        const std::size_t count = std::min(to.size(), kBatch);
        std::uint16_t sequence = sequence_.fetch_add(static_cast<std::uint16_t>(count));
        for (std::size_t i = 0; i < count; ++i) {
            icmphdr& header = headers[i];
            header = icmphdr{};
            header.type = ICMP_ECHO;
            header.un.echo.id = htons(id_);  // the datagram socket puts its own id here
            header.un.echo.sequence = htons(++sequence);
            header.checksum = Checksum(&header, sizeof header);
            targets[i] = sockaddr_in{};
            targets[i].sin_family = AF_INET;
            targets[i].sin_addr.s_addr = to[i];
            parts[i] = iovec{&header, sizeof header};
            messages[i] = mmsghdr{};
            messages[i].msg_hdr.msg_name = &targets[i];
            messages[i].msg_hdr.msg_namelen = sizeof targets[i];
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        // A request the system refuses (a host it has no route to, say) is
        // skipped, the rest still go.
        sent += SendMessages(fd_, std::span(messages.data(), count));
        to = to.subspan(count);
    }
    return sent;
}

std::optional<in_addr_t> IcmpPinger::ReceiveReply(WaitLimit wait, Wakeup* wakeup) {
    std::vector<in_addr_t> senders;
    Receive(wait, wakeup, 1, senders);
    if (senders.empty()) {
        return std::nullopt;
    }
    return senders.front();
}

void IcmpPinger::ReceiveReplies(WaitLimit wait, Wakeup* wakeup, std::vector<in_addr_t>& senders) {
    Receive(wait, wakeup, kReplyBatch, senders);
}

void IcmpPinger::Receive(WaitLimit wait, Wakeup* wakeup, std::size_t most,
                         std::vector<in_addr_t>& senders) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = wait ? Clock::now() + *wait : Clock::time_point::max();
    // Only the headers are read: the longest IP header and the ICMP header. The
    // rest of a longer message (another process's payload) is cut off.
    constexpr std::size_t kHeaders = 60 + sizeof(icmphdr);
    std::array<std::array<std::uint8_t, kHeaders>, kReplyBatch> packets;
    std::array<sockaddr_in, kReplyBatch> from{};
    std::array<iovec, kReplyBatch> parts{};
    std::array<mmsghdr, kReplyBatch> messages{};
    const std::size_t batch = std::min(most, kReplyBatch);
    const std::size_t before = senders.size();
    constexpr int kReadsPastDeadline = 16;
    int pastDeadline = 0;
    for (;;) {
        for (std::size_t i = 0; i < batch; ++i) {
            parts[i] = iovec{packets[i].data(), packets[i].size()};
            messages[i] = mmsghdr{};
            messages[i].msg_hdr.msg_name = &from[i];
            messages[i].msg_hdr.msg_namelen = sizeof from[i];
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        // Read first: after a burst of replies the queue is drained without a
        // poll per batch; poll only once it is empty.
        const int count =
            recvmmsg(fd_, messages.data(), static_cast<unsigned>(batch), MSG_DONTWAIT, nullptr);
        if (count > 0) {
            for (int i = 0; i < count; ++i) {
                const auto reply = ReplyOf(packets[i].data(), messages[i].msg_len);
                if (!reply) {
                    ++others_;
                } else if (*reply == id_ || !raw_) {
                    senders.push_back(from[i].sin_addr.s_addr);
                }
            }
            if (senders.size() > before) {
                return;
            }
            // Other processes' echo replies: the queue may hold ours behind
            // them, so it is read on a while past the deadline, though not
            // without end under a flood.
            if (wait && Clock::now() >= deadline && ++pastDeadline > kReadsPastDeadline) {
                return;
            }
            continue;
        }
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return;
        }
        WaitLimit left;
        if (wait) {
            left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left->count() <= 0) {
                return;
            }
        }
        if (!WaitReadable(fd_, wakeup, left)) {
            return;
        }
    }
}

std::optional<std::uint16_t> IcmpPinger::ReplyOf(const std::uint8_t* packet,
                                                 std::size_t count) const {
    std::size_t offset = 0;
    if (raw_) {
        // A raw socket gets the IP header in front of the ICMP message.
        offset = static_cast<std::size_t>(packet[0] & 0x0F) * 4;
    }
    if (count < offset + sizeof(icmphdr)) {
        return std::nullopt;
    }
    icmphdr header{};
    std::memcpy(&header, packet + offset, sizeof header);
    if (header.type != ICMP_ECHOREPLY) {
        return std::nullopt;
    }
    return ntohs(header.un.echo.id);
}

}  // namespace vistral
