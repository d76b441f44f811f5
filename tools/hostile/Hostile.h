#pragma once
// A hostile host on the LAN: a UDP responder that answers the query protocol
// the way an attacker would, so the engine's defences can be tried again and
// again. Every run is bounded by a count of datagrams sent and a time.

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace hostile {

enum class Mode {
    Challenge,  // every datagram answered with a new challenge
    Flood,      // from the first query on, a stream of 'i' and 'I' replies
                // naming ever new addresses, to the one who asked
    Spoof,      // the info string query answered naming another server's address
    Long,       // every information query answered with a 3,500-byte 'I' reply
    Random,     // every information query answered with 'I' and random bytes
    Mixed,      // a good 'i' reply, then an 'I' reply that does not decode
    Players,    // from the first players request on, a stream of players
                // replies, each naming a new player, to the one who asked
};

std::optional<Mode> ModeNamed(std::string_view name);

struct Options {
    Mode mode = Mode::Challenge;
    in_addr_t address = htonl(INADDR_LOOPBACK);  // network byte order
    std::uint16_t port = 27015;
    std::string spoofed = "127.0.0.1:27015";  // the address a Spoof reply names
    std::uint64_t maxSent = 1'000'000;
    std::chrono::milliseconds duration{30'000};
    std::uint32_t seed = 1;
};

// Read while it runs, from another thread.
struct Counts {
    std::atomic<std::uint64_t> received{0};
    std::atomic<std::uint64_t> sent{0};
};

// A UDP socket bound to the options' address and port; -1 on failure.
int Bind(const Options& options);

// Answers on `fd` until `stop` is requested, maxSent datagrams are sent or the
// duration has passed, counting into `counts`. Does not close `fd`.
void Run(int fd, const Options& options, Counts& counts, const std::stop_token& stop = {});

// The reply datagrams, for tests that send them themselves.
std::string ChallengeReply(std::uint32_t challenge);
std::string InfoStringReply(std::string_view address, std::string_view name);
std::string SourceInfoReply(std::string_view name, std::size_t totalSize = 0);
std::string RandomSourceInfo(std::uint32_t& state);
std::string PlayersReply(std::string_view name, std::int32_t frags);

}  // namespace hostile
