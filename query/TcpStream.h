#pragma once
// A TCP connection for a worker thread whose every step ends by a deadline, or
// at once when the session's wakeup is signalled and its stop flag is set.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "query/UdpClient.h"
#include "query/Wakeup.h"

namespace vistral {

class TcpStream {
  public:
    using Clock = std::chrono::steady_clock;
    enum class Status { Ok, TimedOut, Failed, Closed, Cancelled };

    // The bytes one Receive reads at most.
    static constexpr std::size_t kReadSize = 4096;

    TcpStream(Wakeup& wakeup, const std::atomic<bool>& stop) : wakeup_(wakeup), stop_(stop) {}
    ~TcpStream() { Close(); }
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;

    // Failed with `error` set (the system's words) when refused or unreachable.
    Status Connect(const Endpoint& to, Clock::time_point deadline, std::string& error);
    Status SendAll(std::string_view bytes, Clock::time_point deadline);
    // Appends what one read gives (at most kReadSize bytes) to `into`.
    Status Receive(std::string& into, Clock::time_point deadline);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

  private:
    // Waits for `events` on the socket: Ok, TimedOut or Cancelled.
    Status Wait(short events, Clock::time_point deadline);

    Wakeup& wakeup_;
    const std::atomic<bool>& stop_;
    int fd_ = -1;
};

}  // namespace vistral
