/*
 * Runs an epoll loop in which the key stored with each descriptor tells whether an event means
 * signals, a UDP request, a new console client or an existing one. UDP requests go to the
 * FakeServer with the same index and are answered at once, while console bytes pass through the
 * connection's console into a buffer that is written as the socket takes it. After each batch of
 * events the endless UDP streams move on a step and the stats are written if due. BlockLoopSignals
 * has to come first, and the constructor must leave no error before Run is called.
 */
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
// Larger than any UDP payload over IPv4, so recvfrom never cuts a request short.
constexpr std::size_t kMaxDatagram = 65536;

// What an epoll key names: the tag in the top bits, an index or id below.
constexpr std::uint64_t kTagShift = 48;
constexpr std::uint64_t kUdpTag = 0;
constexpr std::uint64_t kSignalTag = 1;
constexpr std::uint64_t kListenerTag = 2;
constexpr std::uint64_t kConnectionTag = 3;
constexpr std::uint64_t kValueMask = (std::uint64_t{1} << kTagShift) - 1;

// The value must stay below 2^48, or it would run into the tag. Key(kConnectionTag, 5) is
// 0x0003000000000005: shifting right by 48 gives back 3, and the mask gives back 5.
constexpr std::uint64_t Key(std::uint64_t tag, std::uint64_t value) {
    return tag << kTagShift | value;
}

// Console connections at once; more are closed as they come.
constexpr std::size_t kMostConnections = 1024;
constexpr std::size_t kReadChunk = 16384;
// Endless output goes out in bursts between the waits, and ends at a bound.
constexpr int kStreamBurst = 32;
// At 32 datagrams a pass, a stream ends after 625 passes, having sent 200000 lines.
constexpr std::uint64_t kStreamDatagrams = 20000;
constexpr int kStreamPauseMs = 1;
constexpr std::size_t kStreamLinesPerDatagram = 10;
constexpr std::size_t kEndlessRefill = 65536;

// The datagram's bytes for a log line: printable ASCII as is, the rest in hex.
std::string Printable(std::string_view bytes) {
    constexpr std::size_t kShown = 48;
    std::string text;
    for (const char c : bytes.substr(0, kShown)) {
        // The backslash is escaped too, so that a literal "\x" in the data cannot be taken for an
        // escaped byte.
        if (c >= ' ' && c <= '~' && c != '\\') {
            text += c;
        } else {
            constexpr std::string_view kHex = "0123456789ABCDEF";
            // A plain char may be negative, and shifting it would then give an index outside kHex.
            // Byte 0xFF comes out as \xFF.
            const auto byte = static_cast<unsigned char>(c);
            text.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 0xF]);
        }
    }
    return bytes.size() > kShown ? text + "..." : text;
}

// The watch is level-triggered: a descriptor with data left over is reported again at the next
// wait, which lets the handlers stop after a bounded burst.
bool Watch(int epoll, int fd, std::uint64_t key, std::uint32_t events = EPOLLIN) {
    epoll_event event{};
    event.events = events;
    event.data.u64 = key;
    return epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

}  // namespace

// A signalfd only yields signals that are blocked; left unblocked, these would take their default
// action and end the process.
sigset_t BlockLoopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGTERM, SIGINT, SIGUSR1}) {
        sigaddset(&signals, signal);
    }
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

// The servers, sockets and options are kept by reference and must outlive the loop. A failure here
// ends setup early and is reported through error().
Loop::Loop(std::vector<FakeServer>& servers, const std::vector<ServerSockets>& sockets,
           const sigset_t& signals, const Options& options)
    : servers_(servers),
      sockets_(sockets),
      options_(options),
      epoll_(epoll_create1(EPOLL_CLOEXEC)),
      signals_(signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC)),
      buffer_(kMaxDatagram) {
    if (!epoll_.valid() || !signals_.valid() ||
        !Watch(epoll_.get(), signals_.get(), Key(kSignalTag, 0))) {
        error_ = std::string("epoll: ") + std::strerror(errno);
        return;
    }
    for (std::size_t i = 0; i < sockets_.size(); ++i) {
        const bool watched = Watch(epoll_.get(), sockets_[i].udp.get(), Key(kUdpTag, i)) &&
                             (!sockets_[i].console.valid() ||
                              Watch(epoll_.get(), sockets_[i].console.get(), Key(kListenerTag, i)));
        if (!watched) {
            error_ = std::string("epoll: ") + std::strerror(errno);
            return;
        }
    }
    // Besides creating the file, this sets the time from which the first stats interval is
    // counted.
    WriteStats();
}

void Loop::Run() {
    std::array<epoll_event, kMaxEvents> events{};
    bool running = true;
    while (running) {
        // When a signal interrupts the wait, count is -1 and the event loop below is skipped.
        const int count = epoll_wait(epoll_.get(), events.data(), kMaxEvents, Timeout());
        if (count < 0 && errno != EINTR) {
            std::cerr << "fakehlds: epoll_wait: " << std::strerror(errno) << "\n";
            break;
        }
        for (int e = 0; e < count; ++e) {
            const std::uint64_t key = events[e].data.u64;
            const std::uint64_t value = key & kValueMask;
            switch (key >> kTagShift) {
                case kSignalTag:
                    // TakeSignals comes first in the expression so that it runs even when a stop
                    // is already known. The rest of the batch is still served before the loop
                    // ends.
                    running = TakeSignals() && running;
                    break;
                case kListenerTag:
                    Accept(value);
                    break;
                case kConnectionTag:
                    ServeConnection(value, events[e].events);
                    break;
                default:
                    Drain(value);
            }
        }
        PushStreams();
        // Without a stats path StatsTimeout gives -1, so this is never true.
        if (statsPending_ && StatsTimeout() == 0) {
            WriteStats();
        }
    }
    WriteStats();
}

void Loop::Drain(std::size_t index) {
    FakeServer& server = servers_[index];
    const int fd = sockets_[index].udp.get();
    for (int k = 0; k < kBurst; ++k) {
        sockaddr_in peer{};
        socklen_t peerSize = sizeof peer;
        const ssize_t size = recvfrom(fd, buffer_.data(), buffer_.size(), 0,
                                      reinterpret_cast<sockaddr*>(&peer), &peerSize);
        if (size < 0) {
            break;  // drained
        }
        // A view into the shared buffer, valid only until the next recvfrom overwrites it.
        const std::string_view request(buffer_.data(), static_cast<std::size_t>(size));
        const Answer answer = server.Handle(request);
        if (sockets_[index].falseReplies.valid()) {
            for (const std::string& datagram : answer.falseDatagrams) {
                sendto(sockets_[index].falseReplies.get(), datagram.data(), datagram.size(), 0,
                       reinterpret_cast<sockaddr*>(&peer), peerSize);
            }
        }
        // This only registers the client; PushStreams sends later, so the datagrams below go out
        // before the stream. With the list full, the client gets just those datagrams.
        if (answer.endless && streams_.size() < kMostConnections) {
            streams_.push_back(Stream{index, peer, 0});
        }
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

void Loop::Accept(std::size_t index) {
    for (int k = 0; k < kBurst; ++k) {
        FileDescriptor fd(
            accept4(sockets_[index].console.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.valid()) {
            return;
        }
        // Going on instead of returning keeps emptying the backlog; otherwise the listener would
        // stay readable and wake the loop again and again.
        if (connections_.size() >= kMostConnections) {
            continue;  // closed as it goes
        }
        // Ids count up instead of reusing descriptor numbers, which the system hands out again
        // after a close. An event for an erased connection thus finds no entry rather than a newer
        // client.
        const std::uint64_t id = nextConnection_++ & kValueMask;
        if (!Watch(epoll_.get(), fd.get(), Key(kConnectionTag, id))) {
            continue;
        }
        // Moving the descriptor into the map keeps its number, so the epoll registration made
        // above still holds.
        Connection& connection = connections_[id];
        connection.fd = std::move(fd);
        connection.server = index;
    }
}

// Reads at most one chunk per event, so a busy client cannot keep the others waiting on its input;
// what remains raises another event. Feed can ask for the close through its last argument.
void Loop::ServeConnection(std::uint64_t id, std::uint32_t events) {
    const auto found = connections_.find(id);
    if (found == connections_.end()) {
        return;
    }
    Connection& connection = found->second;
    // epoll reports these two even though Watch did not ask for them.
    bool close = (events & (EPOLLERR | EPOLLHUP)) != 0;
    if (events & EPOLLIN) {
        char chunk[kReadChunk];
        const ssize_t size = read(connection.fd.get(), chunk, sizeof chunk);
        if (size > 0) {
            connection.out +=
                connection.console.Feed(std::string_view(chunk, static_cast<std::size_t>(size)),
                                        servers_[connection.server], close);
            statsPending_ = true;
        } else if (size == 0 || (errno != EAGAIN && errno != EINTR)) {
            close = true;
        }
    }
    if (close || !Flush(id, connection)) {
        connections_.erase(id);  // its descriptor closes, leaving the epoll set
    }
}

// Sends until the socket is full or nothing is left. A streaming console is refilled whenever its
// buffer runs empty, so it normally leaves the loop on a full socket.
bool Loop::Flush(std::uint64_t id, Connection& connection) {
    while (true) {
        if (connection.out.empty() && connection.console.Streaming()) {
            connection.out = connection.console.MoreOutput(kEndlessRefill);
        }
        if (connection.out.empty()) {
            break;
        }
        const ssize_t written =
            send(connection.fd.get(), connection.out.data(), connection.out.size(), MSG_NOSIGNAL);
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        if (written <= 0) {
            return false;
        }
        connection.out.erase(0, static_cast<std::size_t>(written));
    }
    // Writes are watched only while some are waiting, or the loop would spin.
    const bool waiting = !connection.out.empty();
    if (waiting != connection.watchingWrites) {
        epoll_event event{};
        // EPOLL_CTL_MOD replaces the whole registration, so the read interest and the key have to
        // be given again.
        event.events = EPOLLIN | (waiting ? EPOLLOUT : 0u);
        event.data.u64 = Key(kConnectionTag, id);
        epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, connection.fd.get(), &event);
        connection.watchingWrites = waiting;
    }
    return true;
}

// Gives each stream one burst per pass, so that many streams advance side by side.
void Loop::PushStreams() {
    for (Stream& stream : streams_) {
        const int fd = sockets_[stream.server].udp.get();
        for (int k = 0; k < kStreamBurst && stream.sent < kStreamDatagrams; ++k) {
            std::string text;
            for (std::size_t line = 0; line < kStreamLinesPerDatagram; ++line) {
                text += EndlessLine(stream.sent * kStreamLinesPerDatagram + line);
            }
            const std::string datagram = GoldSrcOutput(text);
            sendto(fd, datagram.data(), datagram.size(), 0,
                   reinterpret_cast<const sockaddr*>(&stream.peer), sizeof stream.peer);
            // Counted whether or not sendto succeeded, so a stream ends even when its client has
            // gone.
            ++stream.sent;
        }
    }
    std::erase_if(streams_, [](const Stream& s) { return s.sent >= kStreamDatagrams; });
}

int Loop::Timeout() const {
    if (!streams_.empty()) {
        return kStreamPauseMs;
    }
    return StatsTimeout();
}

// Reads until the non-blocking descriptor is empty, so a SIGUSR1 queued along with a stop still
// gets its stats written.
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

// Gives epoll_wait its timeout: -1 to wait without limit, 0 when a write is due, else the
// milliseconds left. With an interval of 100 and a write 30 ms ago it gives 70.
int Loop::StatsTimeout() const {
    if (!statsPending_ || options_.statsPath.empty()) {
        return -1;
    }
    const auto due = statsWritten_ + options_.statsInterval;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        due - std::chrono::steady_clock::now());
    // An overdue write leaves a negative difference, which epoll_wait would take as no time limit.
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

void Loop::WriteStats() {
    // Both fields are reset before the write, so a failed one is reported but not retried until
    // new traffic, a signal or the end of the loop.
    statsPending_ = false;
    statsWritten_ = std::chrono::steady_clock::now();
    if (!options_.statsPath.empty() &&
        !WriteFileAtomically(options_.statsPath, StatsJson(servers_))) {
        std::cerr << "fakehlds: cannot write " << options_.statsPath << "\n";
    }
}

}  // namespace fakehlds
