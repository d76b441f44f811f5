#pragma once
// Puts a rules reply split over several datagrams back together. The parts are
// taken from the sender of the first part only, by the part numbers their split
// headers carry; the reply is complete when every part is in, or 500 ms after
// the latest part, with the parts that follow the first without a gap.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "query/UdpClient.h"

namespace vistral {

class SplitRules {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kPartWait{500};

    // The first part; gives the rules text when it is the only part.
    std::optional<std::string> First(std::string_view datagram, const Endpoint& sender,
                                     Clock::time_point now);
    // A later part; gives the rules text when it completes the reply.
    std::optional<std::string> Later(std::string_view datagram, const Endpoint& sender,
                                     Clock::time_point now);
    // The rules text when the wait for missing parts has run out.
    std::optional<std::string> Expire(Clock::time_point now);
    // How long until Expire gives a text; nothing when no reply is pending.
    std::optional<Clock::duration> TimeLeft(Clock::time_point now) const;

  private:
    std::optional<std::string> Join();
    std::string Take();

    bool pending_ = false;
    Endpoint sender_;
    std::size_t header_ = 0;
    std::string id_;
    Clock::time_point latest_;
    std::vector<std::optional<std::string>> parts_;
};

}  // namespace vistral
