#pragma once
// A descriptor a waiting thread polls beside its socket, so that another thread
// can end the wait at once (to stop it, or to hand it a sooner deadline) and the
// waiter never has to wake up just to look.

#include <chrono>
#include <optional>

namespace vistral {

// How long a wait may last; no limit when empty.
using WaitLimit = std::optional<std::chrono::milliseconds>;

class Wakeup {
  public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    // The current wait, or the next one, returns at once.
    void Signal();
    int Descriptor() const { return fd_; }

  private:
    int fd_;
};

// Waits until `fd` has something to read, `wakeup` (may be null) is signalled,
// or `wait` is over. True when `fd` is readable. A signal is used up by the wait
// it ends; when `fd` is readable too, it is left for the next wait.
bool WaitReadable(int fd, Wakeup* wakeup, WaitLimit wait);

}  // namespace vistral
