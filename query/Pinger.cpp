#include "query/Pinger.h"

#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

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
    std::optional<in_addr_t> ReceiveReply(WaitLimit wait, Wakeup* wakeup) override;
    std::size_t OtherMessagesRead() const override { return others_; }

  private:
    // The identifier of an echo reply; nothing for any other message. The
    // datagram socket delivers only replies to its own requests (and puts its
    // own identifier in them); a raw socket gets every process's.
    std::optional<std::uint16_t> ReplyOf(const std::uint8_t* packet, std::size_t count) const;

    int fd_;
    bool raw_;
    std::uint16_t id_;
    std::uint16_t sequence_ = 0;
    std::atomic<std::size_t> others_{0};
};

}  // namespace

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
    icmphdr header{};
    header.type = ICMP_ECHO;
    header.un.echo.id = htons(id_);  // the datagram socket puts its own id here
    header.un.echo.sequence = htons(++sequence_);
    header.checksum = Checksum(&header, sizeof header);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = to;
    return sendto(fd_, &header, sizeof header, 0, reinterpret_cast<const sockaddr*>(&target),
                  sizeof target) == static_cast<ssize_t>(sizeof header);
}

std::optional<in_addr_t> IcmpPinger::ReceiveReply(WaitLimit wait, Wakeup* wakeup) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = wait ? Clock::now() + *wait : Clock::time_point::max();
    std::array<std::uint8_t, 1500> packet{};
    for (;;) {
        // Read first: after a burst of replies the queue is drained without a
        // poll per message; poll only once it is empty.
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t count = recvfrom(fd_, packet.data(), packet.size(), MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (count > 0) {
            const auto reply = ReplyOf(packet.data(), static_cast<std::size_t>(count));
            if (!reply) {
                ++others_;
            } else if (*reply == id_ || !raw_) {
                return from.sin_addr.s_addr;
            }
            if (wait && Clock::now() >= deadline) {
                return std::nullopt;
            }
            continue;  // another process's echo reply: the queue may hold ours behind it
        }
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return std::nullopt;
        }
        WaitLimit left;
        if (wait) {
            left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left->count() <= 0) {
                return std::nullopt;
            }
        }
        if (!WaitReadable(fd_, wakeup, left)) {
            return std::nullopt;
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
