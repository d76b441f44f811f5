#pragma once
// The one loop that hands prepared messages to sendmmsg, for the UDP socket's
// datagrams and the echo socket's requests alike.

#include <sys/socket.h>

#include <cstddef>
#include <span>

namespace vistral {

// Sends every message of `messages` on `fd`, in order, in as few system calls
// as the socket takes. One the system refuses (no route to its host, say) is
// passed over and the rest still go, as separate sends would. Gives how many
// went out whole: a message the socket took only in part counts as not sent.
std::size_t SendMessages(int fd, std::span<mmsghdr> messages);

}  // namespace vistral
