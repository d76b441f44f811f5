/*
 * Runs a non-blocking IPv4 socket so that the calling thread sleeps only in Wait, which watches
 * the socket and the wakeup descriptor together. Connect, SendAll and Receive try the system call
 * first and turn to Wait when it cannot finish at once. The deadline is a fixed point in time, so
 * repeated waits within one call share it. A failed Connect closes the socket, whereas SendAll and
 * Receive leave it open for the caller to close.
 */
#include "query/TcpStream.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vistral {
namespace {

// However the wakeup behaves, the stop flag is looked at this often.
constexpr std::chrono::milliseconds kLongestPoll{100};

}  // namespace

TcpStream::Status TcpStream::Wait(short events, Clock::time_point deadline) {
    while (true) {
        // Checked before the deadline, so a stop wins when both hold.
        if (stop_) {
            return Status::Cancelled;
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            return Status::TimedOut;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        // At least 1 ms, because 0.4 ms left is cut to 0 and poll would spin; at most 100 ms, so
        // 250 ms left takes several rounds.
        const int timeout =
            static_cast<int>(std::clamp(left, std::chrono::milliseconds(1), kLongestPoll).count());
        pollfd set[2] = {{fd_, events, 0}, {wakeup_.Descriptor(), POLLIN, 0}};
        const int ready = poll(set, 2, timeout);
        if (ready < 0 && errno != EINTR) {
            return Status::Failed;
        }
        // Reading empties the wakeup, which would otherwise make each following poll return at
        // once. Without the stop flag set, the wait simply goes on.
        if (ready > 0 && (set[1].revents & POLLIN)) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t taken = read(set[1].fd, &count, sizeof count);
        }
        if (ready > 0 && set[0].revents != 0 && !stop_) {
            return Status::Ok;  // readable, writable, or an error the next call reads
        }
    }
}

TcpStream::Status TcpStream::Connect(const Endpoint& to, Clock::time_point deadline,
                                     std::string& error) {
    Close();
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        // The text is taken before any Close, which could change errno.
        error = std::strerror(errno);
        return Status::Failed;
    }
    const sockaddr_in target = ToSockaddr(to);
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 &&
        errno != EINPROGRESS) {
        error = std::strerror(errno);
        Close();
        return Status::Failed;
    }
    // A connect under way makes the socket writable once it has succeeded or failed, so Ok here
    // does not yet mean connected.
    const Status waited = Wait(POLLOUT, deadline);
    if (waited != Status::Ok) {
        Close();
        return waited;
    }
    int failure = 0;
    socklen_t size = sizeof failure;
    // SO_ERROR holds the outcome of the connect, 0 for success; errno counts only when getsockopt
    // itself fails.
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &failure, &size) != 0 || failure != 0) {
        error = std::strerror(failure != 0 ? failure : errno);
        Close();
        return Status::Failed;
    }
    return Status::Ok;
}

TcpStream::Status TcpStream::SendAll(std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        if (fd_ < 0) {
            return Status::Closed;
        }
        // MSG_NOSIGNAL makes a connection closed by the peer an error return instead of a SIGPIPE
        // that could end the process.
        const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            // A send may take only part: of 10000 bytes with 4096 taken, 5904 remain for the next
            // round. After a timeout, some bytes may already be sent.
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const Status waited = Wait(POLLOUT, deadline);
            if (waited != Status::Ok) {
                return waited;
            }
            continue;
        }
        return Status::Closed;
    }
    return Status::Ok;
}

TcpStream::Status TcpStream::Receive(std::string& into, Clock::time_point deadline) {
    char buffer[kReadSize];
    while (fd_ >= 0) {
        // Data already waiting is returned even when the deadline has passed, since only Wait
        // looks at it.
        const ssize_t size = recv(fd_, buffer, sizeof buffer, 0);
        if (size > 0) {
            into.append(buffer, static_cast<std::size_t>(size));
            return Status::Ok;
        }
        // Zero bytes means the peer has finished sending; other read errors below are reported as
        // Closed too.
        if (size == 0) {
            return Status::Closed;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return Status::Closed;
        }
        const Status waited = Wait(POLLIN, deadline);
        if (waited != Status::Ok) {
            return waited;
        }
    }
    return Status::Closed;
}

void TcpStream::Close() {
    if (fd_ >= 0) {
        close(fd_);
        // Makes a second Close, such as the destructor's, do nothing rather than close a
        // descriptor number reused elsewhere.
        fd_ = -1;
    }
}

}  // namespace vistral
