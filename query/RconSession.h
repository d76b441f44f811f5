#pragma once
// A remote console session with one server, for a worker thread: Open once,
// Run each command as the user typed it, Close. Every step is bounded in
// time; Cancel, from any thread, ends the running step at once and every
// later one, so a closing window never waits on a server.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "query/Rcon.h"
#include "query/RconFailureLimit.h"
#include "query/UdpClient.h"
#include "query/Wakeup.h"

namespace vistral {

class RconSession {
  public:
    using Clock = std::chrono::steady_clock;

    RconSession(const Endpoint& server, RconLimits limits, RconFailureLimit& failures);
    virtual ~RconSession() = default;
    RconSession(const RconSession&) = delete;
    RconSession& operator=(const RconSession&) = delete;

    // Connects and authenticates (Source) or asks for a challenge (GoldSrc,
    // whose password is checked with each command). The password is kept for
    // the session's later steps and never shown.
    virtual RconResult Open(std::string password) = 0;
    // One command, sent as given; its whole output, or why there is none.
    virtual RconResult Run(std::string_view command) = 0;
    virtual void Close() = 0;

    void Cancel();
    bool Cancelled() const { return cancelled_.load(); }

    const Endpoint& Server() const { return server_; }
    const RconLimits& Limits() const { return limits_; }

  protected:
    // A TooManyFailures result while the server has had too many wrong
    // passwords lately, else nothing.
    std::optional<RconResult> HeldBack();
    // Records a wrong password and words the result.
    RconResult WrongPassword();
    RconResult Failure(RconError error, std::string message) const;
    RconResult CancelledResult() const;
    // Why `command` cannot go now: the session was cancelled, the command
    // cannot be sent as it is, or the console is not `open`; else nothing.
    std::optional<RconResult> CheckCommand(std::string_view command, bool open) const;

    Wakeup& WakeupSignal() { return wakeup_; }
    const std::atomic<bool>& StopFlag() const { return cancelled_; }

    std::string password_;

  private:
    Endpoint server_;
    RconLimits limits_;
    RconFailureLimit& failures_;
    Wakeup wakeup_;
    std::atomic<bool> cancelled_{false};
};

// Output as it arrives, kept to RconLimits::maxOutput bytes; past that it is
// cut and marked.
class RconOutput {
  public:
    explicit RconOutput(std::size_t most) : most_(most) {}
    // False once the output is cut: read no more.
    bool Append(std::string_view text);
    bool Cut() const { return cut_; }
    std::string Take();

  private:
    std::size_t most_;
    std::string text_;
    bool cut_ = false;
};

// Milliseconds left until `deadline`, never below zero.
std::chrono::milliseconds Left(RconSession::Clock::time_point deadline);

std::unique_ptr<RconSession> MakeRconSession(
    RconProtocol protocol, const Endpoint& server, RconLimits limits = {},
    RconFailureLimit& failures = RconFailureLimit::Shared());

}  // namespace vistral
