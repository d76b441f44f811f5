#include "query/Wakeup.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace vistral {

Wakeup::Wakeup() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Wakeup::~Wakeup() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

void Wakeup::Signal() {
    const std::uint64_t one = 1;
    // A full counter is still readable: the waiter wakes all the same.
    [[maybe_unused]] const ssize_t written = write(fd_, &one, sizeof one);
}

bool WaitReadable(int fd, Wakeup* wakeup, WaitLimit wait) {
    pollfd set[2] = {{fd, POLLIN, 0}, {wakeup ? wakeup->Descriptor() : -1, POLLIN, 0}};
    const int timeout = wait ? static_cast<int>(std::max<long long>(wait->count(), 0)) : -1;
    // Interrupted by a signal handler, it ends early: every caller waits in a loop.
    if (poll(set, 2, timeout) <= 0) {
        return false;
    }
    const bool readable = (set[0].revents & POLLIN) != 0;
    // With data beside it the signal stays for the next wait: the caller may
    // find the data is not for it and wait again, and must not sleep through a
    // stop or a sooner deadline.
    if (!readable && (set[1].revents & POLLIN)) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t taken = read(set[1].fd, &count, sizeof count);
    }
    return readable;
}

}  // namespace vistral
