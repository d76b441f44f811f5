#pragma once
// At most a few wrong console passwords per server in a window of time:
// servers ban an address that fails too often, so the engine stops trying and
// says how long to wait. Shared by every session of the process.

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace vistral {

class RconFailureLimit {
  public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    static constexpr int kMostFailures = 3;
    static constexpr std::chrono::seconds kWindow{60};

    explicit RconFailureLimit(Now now = Clock::now);

    // The one the sessions use unless given another.
    static RconFailureLimit& Shared();

    // Whole seconds until `server` may be tried again (rounded up); 0 when it may now.
    long long SecondsToWait(const std::string& server);
    // A wrong password for `server`.
    void Failed(const std::string& server);

  private:
    void Forget(std::deque<Clock::time_point>& times, Clock::time_point now) const;

    Now now_;
    std::mutex mutex_;
    std::map<std::string, std::deque<Clock::time_point>> failures_;
};

}  // namespace vistral
