#include "Loop.h"

#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "Stats.h"

namespace fakehlds {
namespace {

constexpr int kBurst = 64;  // datagrams taken from one socket before the next gets a turn
constexpr int kMaxEvents = 256;
constexpr std::size_t kMaxDatagram = 65536;

// The datagram's bytes for a log line: printable ASCII as is, the rest in hex.
std::string Printable(std::string_view bytes) {
    constexpr std::size_t kShown = 48;
    std::string text;
    for (const char c : bytes.substr(0, kShown)) {
        if (c >= ' ' && c <= '~' && c != '\\') {
            text += c;
        } else {
            constexpr std::string_view kHex = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(c);
            text.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 0xF]);
        }
    }
    return bytes.size() > kShown ? text + "..." : text;
}

bool Watch(int epoll, int fd, std::uint64_t key) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = key;
    return epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

}  // namespace

sigset_t BlockLoopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGTERM, SIGINT, SIGUSR1}) {
        sigaddset(&signals, signal);
    }
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

Loop::Loop(std::vector<FakeServer>& servers, const std::vector<FileDescriptor>& sockets,
           const sigset_t& signals, const Options& options)
    : servers_(servers),
      sockets_(sockets),
      options_(options),
      epoll_(epoll_create1(EPOLL_CLOEXEC)),
      signals_(signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC)),
      buffer_(kMaxDatagram) {
    if (!epoll_.valid() || !signals_.valid() ||
        !Watch(epoll_.get(), signals_.get(), servers.size())) {
        error_ = std::string("epoll: ") + std::strerror(errno);
        return;
    }
    for (std::size_t i = 0; i < sockets_.size(); ++i) {
        if (!Watch(epoll_.get(), sockets_[i].get(), i)) {
            error_ = std::string("epoll: ") + std::strerror(errno);
            return;
        }
    }
    WriteStats();
}

void Loop::Run() {
    std::array<epoll_event, kMaxEvents> events{};
    bool running = true;
    while (running) {
        const int count = epoll_wait(epoll_.get(), events.data(), kMaxEvents, StatsTimeout());
        if (count < 0 && errno != EINTR) {
            std::cerr << "fakehlds: epoll_wait: " << std::strerror(errno) << "\n";
            break;
        }
        for (int e = 0; e < count; ++e) {
            const std::uint64_t key = events[e].data.u64;
            if (key == servers_.size()) {
                running = TakeSignals() && running;
            } else {
                Drain(key);
            }
        }
        if (statsPending_ && StatsTimeout() == 0) {
            WriteStats();
        }
    }
    WriteStats();
}

void Loop::Drain(std::size_t index) {
    FakeServer& server = servers_[index];
    const int fd = sockets_[index].get();
    for (int k = 0; k < kBurst; ++k) {
        sockaddr_in peer{};
        socklen_t peerSize = sizeof peer;
        const ssize_t size = recvfrom(fd, buffer_.data(), buffer_.size(), 0,
                                      reinterpret_cast<sockaddr*>(&peer), &peerSize);
        if (size < 0) {
            break;  // drained
        }
        const std::string_view request(buffer_.data(), static_cast<std::size_t>(size));
        const Answer answer = server.Handle(request);
        for (const std::string& datagram : answer.datagrams) {
            sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&peer),
                   peerSize);
        }
        if (options_.verbose) {
            std::cerr << server.config().Address() << " <- " << PeerText(peer) << ": "
                      << KindName(answer.kind) << " (" << request.size() << " bytes), "
                      << answer.datagrams.size() << " sent";
            if (answer.kind == RequestKind::Other) {
                std::cerr << ": " << Printable(request);
            }
            std::cerr << "\n";
        }
        statsPending_ = true;
    }
}

bool Loop::TakeSignals() {
    bool running = true;
    signalfd_siginfo info{};
    while (read(signals_.get(), &info, sizeof info) == sizeof info) {
        if (info.ssi_signo == SIGUSR1) {
            WriteStats();
        } else {
            running = false;
        }
    }
    return running;
}

int Loop::StatsTimeout() const {
    if (!statsPending_ || options_.statsPath.empty()) {
        return -1;
    }
    const auto due = statsWritten_ + options_.statsInterval;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        due - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

void Loop::WriteStats() {
    statsPending_ = false;
    statsWritten_ = std::chrono::steady_clock::now();
    if (!options_.statsPath.empty() &&
        !WriteFileAtomically(options_.statsPath, StatsJson(servers_))) {
        std::cerr << "fakehlds: cannot write " << options_.statsPath << "\n";
    }
}

}  // namespace fakehlds
