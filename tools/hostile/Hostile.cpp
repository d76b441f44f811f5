#include "Hostile.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

namespace hostile {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kHeader(4, '\xFF');

// xorshift32: the same seed gives the same bytes on every run.
std::uint32_t Next(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

bool IsInfoQuery(std::string_view datagram) {
    return datagram.size() > 4 && (datagram.substr(4).starts_with("infostring") ||
                                   datagram.substr(4).starts_with("TSource Engine Query"));
}

// "players", 'U' with a challenge or the probes.
bool IsPlayersQuery(std::string_view datagram) {
    return datagram.size() > 4 && (datagram[4] == 'U' || datagram.substr(4).starts_with("players"));
}

bool IsInfoStringQuery(std::string_view datagram) {
    return datagram.size() > 4 && datagram.substr(4).starts_with("infostring");
}

std::string Text(std::string_view text) {
    return std::string(text) + '\0';
}

}  // namespace

std::optional<Mode> ModeNamed(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, Mode>, 7> kModes{{
        {"challenge", Mode::Challenge},
        {"flood", Mode::Flood},
        {"spoof", Mode::Spoof},
        {"long", Mode::Long},
        {"random", Mode::Random},
        {"mixed", Mode::Mixed},
        {"players", Mode::Players},
    }};
    for (const auto& [text, mode] : kModes) {
        if (text == name) {
            return mode;
        }
    }
    return std::nullopt;
}

std::string ChallengeReply(std::uint32_t challenge) {
    std::string reply = kHeader + 'A';
    for (int i = 0; i < 4; ++i) {
        reply += static_cast<char>(challenge >> (8 * i) & 0xFF);
    }
    return reply;
}

std::string InfoStringReply(std::string_view address, std::string_view name) {
    return kHeader + Text("infostringresponse") + "\\protocol\\47\\address\\" +
           std::string(address) + "\\players\\1\\hostname\\" + std::string(name) +
           "\\map\\crossfire\\gamedir\\valve\\description\\Half-Life\\max\\8\\type\\d\\os\\l"
           "\\password\\0\\secure\\0" +
           '\0';
}

std::string SourceInfoReply(std::string_view name, std::size_t totalSize) {
    std::string reply = kHeader + 'I' + '\x11' + Text(name) + Text("de_dust") + Text("cstrike") +
                        Text("Counter-Strike: Source");
    reply += std::string("\xF0\x00\x03\x10\x00", 5);  // application, players, max, bots
    reply += "dl";
    reply += std::string("\x00\x01", 2);  // password, secure
    std::string version = "1.0.0.22";
    if (reply.size() + version.size() + 1 < totalSize) {
        version.append(totalSize - reply.size() - version.size() - 1, '9');
    }
    return reply + Text(version);
}

std::string RandomSourceInfo(std::uint32_t& state) {
    std::string reply = kHeader + 'I';
    const std::size_t size = 20 + Next(state) % 1380;
    while (reply.size() < size) {
        reply += static_cast<char>(Next(state) & 0xFF);
    }
    return reply;
}

std::string PlayersReply(std::string_view name, std::int32_t frags) {
    std::string reply = kHeader + 'D' + '\x01' + '\x00' + Text(name);
    for (int i = 0; i < 4; ++i) {
        reply += static_cast<char>(static_cast<std::uint32_t>(frags) >> (8 * i) & 0xFF);
    }
    return reply + std::string(4, '\0');  // duration
}

int Bind(const Options& options) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = options.address;
    local.sin_port = htons(options.port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void Run(int fd, const Options& options, Counts& counts, const std::stop_token& stop) {
    std::uint32_t random = options.seed == 0 ? 1 : options.seed;
    std::uint32_t serial = 0;
    const auto end = Clock::now() + options.duration;
    std::optional<sockaddr_in> victim;    // whom the flood goes to
    std::optional<sockaddr_in> listener;  // whom the players stream goes to
    const auto send = [&](const std::string& datagram, const sockaddr_in& to) {
        if (sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                   sizeof to) == static_cast<ssize_t>(datagram.size())) {
            ++counts.sent;
        }
    };
    while (!stop.stop_requested() && counts.sent < options.maxSent && Clock::now() < end) {
        if (victim) {
            // The flood: new addresses in every 'i' reply, an 'I' between them.
            ++serial;
            const std::string named = "10." + std::to_string(serial >> 16 & 0xFF) + "." +
                                      std::to_string(serial >> 8 & 0xFF) + "." +
                                      std::to_string(serial & 0xFF) + ":27015";
            send(serial % 2 ? InfoStringReply(named, "Flood " + named)
                            : SourceInfoReply("Flood " + named),
                 *victim);
        }
        if (listener) {
            ++serial;
            send(
                PlayersReply("Stream " + std::to_string(serial), static_cast<std::int32_t>(serial)),
                *listener);
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, victim || listener ? 0 : 50) <= 0) {
            continue;
        }
        std::array<char, 4096> buffer{};
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t size = recvfrom(fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                      reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (size <= 0) {
            continue;
        }
        ++counts.received;
        const std::string_view datagram(buffer.data(), static_cast<std::size_t>(size));
        switch (options.mode) {
            case Mode::Challenge:
                send(ChallengeReply(Next(random)), from);
                break;
            case Mode::Flood:
                if (IsInfoQuery(datagram)) {
                    victim = from;
                }
                break;
            case Mode::Spoof:
                if (IsInfoStringQuery(datagram)) {
                    send(InfoStringReply(options.spoofed, "Spoofed"), from);
                }
                break;
            case Mode::Long:
                if (IsInfoQuery(datagram)) {
                    send(SourceInfoReply("Long", 3500), from);
                }
                break;
            case Mode::Random:
                if (IsInfoQuery(datagram)) {
                    send(RandomSourceInfo(random), from);
                }
                break;
            case Mode::Mixed:
                if (IsInfoStringQuery(datagram)) {
                    char self[INET_ADDRSTRLEN] = {};
                    inet_ntop(AF_INET, &options.address, self, sizeof self);
                    send(InfoStringReply(std::string(self) + ":" + std::to_string(options.port),
                                         "Mixed"),
                         from);
                } else if (IsInfoQuery(datagram)) {
                    send(kHeader + "I\x11" + "cut", from);  // no text ends: not a server
                }
                break;
            case Mode::Players:
                if (IsPlayersQuery(datagram)) {
                    listener = from;
                }
                break;
        }
    }
}

}  // namespace hostile
