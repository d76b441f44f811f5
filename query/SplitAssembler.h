#pragma once
// Puts players and rules replies split over several datagrams back together:
// GoldSrc parts (9-byte header), Source parts (12-byte header, or the early
// 10-byte one), and the bzip2-compressed parts of older Source servers, in any
// order and mixed with other replies. Only the parts of the current details
// server are taken, and what is kept is bounded: parts per reply, replies at a
// time, bytes per reply, and the time a reply may wait.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "query/UdpClient.h"

namespace vistral {

class SplitAssembler {
  public:
    using Clock = std::chrono::steady_clock;
    // A reply waits this long for its next part...
    static constexpr std::chrono::milliseconds kPartWait{500};
    // ...and never longer than this after its first part came, so a stream of
    // parts cannot keep it pending.
    static constexpr std::chrono::milliseconds kLongestLife{2000};
    // Real big servers need 6 or 7 parts; GoldSrc cannot number more than 15.
    static constexpr std::size_t kMostParts = 32;
    // A players and a rules reply for each of the three challenges, and room.
    static constexpr std::size_t kMostReplies = 8;
    // Bytes of one reply, joined or decompressed.
    static constexpr std::size_t kLargestReply = 256 * 1024;

    struct Reply {
        Endpoint sender;
        std::string bytes;  // the reply from its FF FF FF FF, as if it came in one datagram
        bool whole = true;  // false: what came before a missing part, given at expiry
    };

    // One split datagram from `sender`; `target` is the current details server.
    // Gives the reply that this part completes.
    std::optional<Reply> Add(std::string_view datagram, const Endpoint& sender,
                             const std::optional<Endpoint>& target, Clock::time_point now);
    // Ends the replies whose time is up and those of a server that is no longer
    // `target`. An expired reply whose first part came gives the parts before
    // its first gap, unless a whole reply of its kind from its server was
    // given meanwhile; a compressed one gives nothing.
    std::vector<Reply> Expire(const std::optional<Endpoint>& target, Clock::time_point now);
    // Until the next reply's time is up; nothing when none is pending.
    std::optional<Clock::duration> TimeLeft(Clock::time_point now) const;
    std::size_t Pending() const { return assemblies_.size(); }

    // The parts of one reply in any order: the whole reply, or nothing when a
    // part is missing or they are not the parts of one good reply.
    static std::optional<std::string> Join(const std::vector<std::string_view>& parts);

  private:
    struct Layout {
        std::size_t header = 0;
        bool compressed = false;
        std::size_t total = 0;
    };
    struct Assembly {
        Endpoint sender;
        std::string id;
        Clock::time_point born;
        Clock::time_point latest;
        std::optional<Layout> layout;  // known once the first part came
        std::vector<std::string> parts;
        std::size_t bytes = 0;
        Clock::time_point Deadline() const;
    };
    struct Delivered {
        Endpoint sender;
        Clock::time_point at;
    };

    static std::optional<std::string> Build(const Assembly& assembly, bool whole);
    void Remember(const Reply& reply, Clock::time_point now);
    void DropOthersThan(const std::optional<Endpoint>& target);

    std::vector<Assembly> assemblies_;
    // The latest whole players ('D') and rules ('E') reply given.
    std::array<std::optional<Delivered>, 2> lastWhole_;
};

}  // namespace vistral
