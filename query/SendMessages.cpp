/*
 * Advances through the messages by however many each sendmmsg call accepts, comparing every
 * accepted length with the sum of its parts.
 */
#include "query/SendMessages.h"

#include <cerrno>

namespace vistral {

std::size_t SendMessages(int fd, std::span<mmsghdr> messages) {
    std::size_t sent = 0;
    // Each turn sends at least one message or passes one over: bounded.
    std::size_t done = 0;
    while (done < messages.size()) {
        const int result =
            sendmmsg(fd, messages.data() + done, static_cast<unsigned>(messages.size() - done), 0);
        if (result > 0) {
            for (int i = 0; i < result; ++i, ++done) {
                const msghdr& m = messages[done].msg_hdr;
                std::size_t size = 0;
                for (std::size_t part = 0; part < m.msg_iovlen; ++part) {
                    size += m.msg_iov[part].iov_len;
                }
                sent += messages[done].msg_len == size;
            }
        } else if (result < 0 && errno == EINTR) {
            continue;
        } else {
            // The call fails only when its first message does, so the refused one is
            // messages[done]. With the third of five refused, calls can give 2, -1 and 2, and four
            // count as sent.
            ++done;
        }
    }
    return sent;
}

}  // namespace vistral
