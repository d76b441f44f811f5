// The floor of a LAN scan: the least a client must do to have every server's
// information reply in hand. It sends the two information queries the engine
// sends to every target with sendmmsg, answers each Source server's info
// challenge once (batched the same way), reads with recvmmsg, and does nothing
// else: no echo, no decoding beyond the type byte, no rows, no output but a
// count. Written against the Valve server query protocol with the C library
// alone, so that it measures the system's share of a scan and nothing of ours.
//
//   scan_floor scan FILE WAIT_MS
//       FILE: one target a line, host:port (dotted, as bench/scan-lan writes
//       them; a trailing \r is allowed). Reads for WAIT_MS after the last send.
//   scan_floor players FILE WAIT_MS
//       The players request of a player search instead: the three probes to
//       every target, the challenge answered once, the players replies read.
// Prints {"sent":…,"received":…,"rows":…,"first_reply_ms":…,"last_row_ms":…}
// to standard error, the shape vistral-query --stats prints; "rows" counts the
// targets that sent their information (or players) reply.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The requests, byte for byte (query/Packets.h has the same).
constexpr char kInfoString[] = "\xFF\xFF\xFF\xFFinfostring";            // + NUL: 15 bytes
constexpr char kEngineInfo[] = "\xFF\xFF\xFF\xFFTSource Engine Query";  // + NUL: 25 bytes
constexpr char kPlayersProbe[] = "\xFF\xFF\xFF\xFFU";                   // + NUL: 6 bytes
constexpr char kPlayersChallengeProbe[] = "\xFF\xFF\xFF\xFFUSource Engine Query";  // 25
constexpr char kPlayersQuery[] = "\xFF\xFF\xFF\xFFplayers";  // + NUL: 12 bytes
constexpr std::size_t kEngineInfoSize = sizeof kEngineInfo;  // with its NUL

constexpr unsigned kSendBatch = 1024;  // messages per sendmmsg
constexpr unsigned kReadBatch = 256;   // datagrams per recvmmsg
constexpr std::size_t kDatagram = 3000;

struct Target {
    sockaddr_in address;
    bool answered;  // its challenge was answered: once only
    bool replied;   // its information (or players) reply came
};

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// An open-addressing table from address and port to the target's index.
struct Table {
    std::uint64_t* keys = nullptr;
    std::uint32_t* values = nullptr;
    std::size_t mask = 0;

    static std::uint64_t Key(const sockaddr_in& a) {
        return std::uint64_t{a.sin_addr.s_addr} << 16 | a.sin_port;
    }
    static std::size_t Hash(std::uint64_t key) { return (key * 0x9E3779B97F4A7C15ull) >> 20; }
    void Init(std::size_t count) {
        std::size_t size = 16;
        while (size < count * 2) {
            size *= 2;
        }
        keys = static_cast<std::uint64_t*>(calloc(size, sizeof *keys));
        values = static_cast<std::uint32_t*>(calloc(size, sizeof *values));
        mask = size - 1;
    }
    void Put(const sockaddr_in& a, std::uint32_t index) {
        const std::uint64_t key = Key(a) + 1;  // 0 marks a free slot
        std::size_t i = Hash(key) & mask;
        while (keys[i] != 0 && keys[i] != key) {
            i = (i + 1) & mask;
        }
        keys[i] = key;
        values[i] = index;
    }
    long Find(const sockaddr_in& a) const {
        const std::uint64_t key = Key(a) + 1;
        for (std::size_t i = Hash(key) & mask; keys[i] != 0; i = (i + 1) & mask) {
            if (keys[i] == key) {
                return values[i];
            }
        }
        return -1;
    }
};

// Queued datagrams, each to its own target, sent with sendmmsg.
struct Sender {
    int fd;
    mmsghdr messages[kSendBatch];
    iovec parts[kSendBatch];
    unsigned count = 0;
    std::size_t sent = 0;

    void Queue(const sockaddr_in* to, const void* bytes, std::size_t size) {
        parts[count] = iovec{const_cast<void*>(bytes), size};
        messages[count] = mmsghdr{};
        messages[count].msg_hdr.msg_name = const_cast<sockaddr_in*>(to);
        messages[count].msg_hdr.msg_namelen = sizeof *to;
        messages[count].msg_hdr.msg_iov = &parts[count];
        messages[count].msg_hdr.msg_iovlen = 1;
        if (++count == kSendBatch) {
            Flush();
        }
    }
    void Flush() {
        unsigned done = 0;
        // Bounded: each turn sends at least one message or skips one.
        while (done < count) {
            const int n = sendmmsg(fd, messages + done, count - done, 0);
            if (n > 0) {
                done += static_cast<unsigned>(n);
                sent += static_cast<std::size_t>(n);
            } else {
                ++done;  // refused: passed over
            }
        }
        count = 0;
    }
};

// Large enough to live outside the stack.
Sender sender;
char buffers[kReadBatch][kDatagram];
sockaddr_in from[kReadBatch];
iovec parts[kReadBatch];
mmsghdr messages[kReadBatch];
// The challenge answers of one read: the request with the challenge appended.
char answers[kReadBatch][kEngineInfoSize + 4];

int Usage() {
    std::fprintf(stderr, "usage: scan_floor scan|players FILE WAIT_MS\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        return Usage();
    }
    const bool players = std::strcmp(argv[1], "players") == 0;
    if (!players && std::strcmp(argv[1], "scan") != 0) {
        return Usage();
    }
    const double waitMs = std::atof(argv[3]);
    FILE* list = std::fopen(argv[2], "r");
    if (list == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    std::size_t capacity = 1024, count = 0;
    auto* targets = static_cast<Target*>(std::malloc(capacity * sizeof(Target)));
    char line[256];
    while (std::fgets(line, sizeof line, list) != nullptr) {
        char* colon = std::strchr(line, ':');
        if (colon == nullptr) {
            continue;
        }
        *colon = '\0';
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(std::atoi(colon + 1)));
        if (inet_pton(AF_INET, line, &a.sin_addr) != 1) {
            continue;
        }
        if (count == capacity) {
            capacity *= 2;
            targets = static_cast<Target*>(std::realloc(targets, capacity * sizeof(Target)));
        }
        targets[count++] = Target{a, false, false};
    }
    std::fclose(list);
    Table table;
    table.Init(count);
    for (std::size_t i = 0; i < count; ++i) {
        table.Put(targets[i].address, static_cast<std::uint32_t>(i));
    }

    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::perror("socket");
        return 1;
    }
    // The same receive queue the engine asks for.
    const int queueBytes = 64 << 20;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &queueBytes, sizeof queueBytes) != 0) {
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &queueBytes, sizeof queueBytes);
    }
    sender.fd = fd;

    const double start = NowMs();
    if (players) {
        for (std::size_t i = 0; i < count; ++i) {
            sender.Queue(&targets[i].address, kPlayersProbe, sizeof kPlayersProbe);
            sender.Queue(&targets[i].address, kPlayersChallengeProbe,
                         sizeof kPlayersChallengeProbe);
            sender.Queue(&targets[i].address, kPlayersQuery, sizeof kPlayersQuery);
        }
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            sender.Queue(&targets[i].address, kInfoString, sizeof kInfoString);
            sender.Queue(&targets[i].address, kEngineInfo, sizeof kEngineInfo);
        }
    }
    sender.Flush();

    // Read until WAIT_MS have passed since the sends.
    std::size_t received = 0, rows = 0;
    double first = -1, last = -1;
    const double end = NowMs() + waitMs;
    for (;;) {
        const double left = end - NowMs();
        if (left <= 0) {
            break;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left) + 1) <= 0) {
            continue;
        }
        for (unsigned i = 0; i < kReadBatch; ++i) {
            parts[i] = iovec{buffers[i], kDatagram};
            messages[i] = mmsghdr{};
            messages[i].msg_hdr.msg_name = &from[i];
            messages[i].msg_hdr.msg_namelen = sizeof from[i];
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        const int n = recvmmsg(fd, messages, kReadBatch, MSG_DONTWAIT, nullptr);
        if (n <= 0) {
            continue;
        }
        received += static_cast<std::size_t>(n);
        const double now = NowMs();
        if (first < 0) {
            first = now;
        }
        for (int i = 0; i < n; ++i) {
            if (messages[i].msg_len < 5) {
                continue;
            }
            const char type = buffers[i][4];
            const long index = table.Find(from[i]);
            if (index < 0) {
                continue;
            }
            Target& t = targets[index];
            if (type == 'A' && messages[i].msg_len >= 9 && !t.answered) {
                t.answered = true;
                char* answer = answers[i];
                if (players) {
                    std::memcpy(answer, kPlayersProbe, 5);
                    std::memcpy(answer + 5, buffers[i] + 5, 4);
                    sender.Queue(&t.address, answer, 9);
                } else {
                    std::memcpy(answer, kEngineInfo, kEngineInfoSize);
                    std::memcpy(answer + kEngineInfoSize, buffers[i] + 5, 4);
                    sender.Queue(&t.address, answer, kEngineInfoSize + 4);
                }
            } else if ((players ? type == 'D' || buffers[i][0] == '\xFE'  // a split reply's part
                                : type == 'I' || type == 'm' || type == 'i') &&
                       !t.replied) {
                t.replied = true;
                ++rows;
                last = now;
            }
        }
        sender.Flush();
    }
    std::fprintf(stderr,
                 "{\"sent\":%zu,\"received\":%zu,\"rows\":%zu,\"first_reply_ms\":%.0f,"
                 "\"last_row_ms\":%.0f}\n",
                 sender.sent, received, rows, first < 0 ? -1.0 : first - start,
                 last < 0 ? -1.0 : last - start);
    close(fd);
    return 0;
}
