#pragma once
// A server of 40 players whose split players reply loses its last part, bound
// on a loopback address of the test's own for at most 10 s.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace vistral::e2e {

// A server of 40 players whose split players reply loses its last part: it
// answers the first request it gets with the first two of three GoldSrc parts.
class LossyServer {
  public:
    explicit LossyServer(const char* dotted) : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = inet_addr(dotted);
        at.sin_port = htons(27015);
        const timeval wait{0, 100000};
        bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0 &&
                 setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) == 0;
        if (bound_) {
            thread_ = std::thread([this] { Serve(); });
        }
    }
    ~LossyServer() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    LossyServer(const LossyServer&) = delete;
    LossyServer& operator=(const LossyServer&) = delete;
    bool bound() const { return bound_; }

  private:
    void Serve() const {
        std::string players = std::string(4, '\xFF') + "D" + static_cast<char>(40);
        for (int i = 0; i < 40; ++i) {
            players +=
                std::string(1, '\0') + "Player " + std::to_string(i) + '\0' + std::string(8, '\0');
        }
        const std::size_t size = players.size() / 3 + 1;
        // Bounded: at most 10 s, and it answers once.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!stop_ && std::chrono::steady_clock::now() < until) {
            char buffer[1500];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            if (recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                         &length) <= 0) {
                continue;
            }
            for (std::size_t number = 0; number < 2; ++number) {
                std::string part("\xFE\xFF\xFF\xFF\x05\x00\x00\x00", 8);
                part += static_cast<char>(number << 4 | 3);
                part += players.substr(number * size, size);
                sendto(fd_, part.data(), part.size(), 0, reinterpret_cast<const sockaddr*>(&from),
                       length);
            }
            return;
        }
    }

    int fd_;
    bool bound_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace vistral::e2e
