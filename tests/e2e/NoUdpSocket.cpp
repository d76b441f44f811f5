// Preloaded into a process that must run without a UDP socket: every attempt
// to open one fails as when the process has no descriptors left.

#include <dlfcn.h>
#include <sys/socket.h>

#include <cerrno>

extern "C" int socket(int domain, int type, int protocol) {
    if (domain == AF_INET && (type & 0xF) == SOCK_DGRAM && protocol == 0) {
        errno = EMFILE;
        return -1;
    }
    using Socket = int (*)(int, int, int);
    static const auto real = reinterpret_cast<Socket>(dlsym(RTLD_NEXT, "socket"));
    return real(domain, type, protocol);
}
