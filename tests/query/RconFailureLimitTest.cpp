// The pause after wrong console passwords, on a clock the test moves.

#include "query/RconFailureLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace vistral {
namespace {

using namespace std::chrono_literals;

TEST(RconFailureLimit, ThreeWrongPasswordsInAMinutePauseThatServerAlone) {
    auto now = RconFailureLimit::Clock::time_point() + 5000s;
    RconFailureLimit limit([&] { return now; });
    const std::string server = "127.0.0.1:27015";
    // Each step: seconds since the start a failure is recorded at (or -1 for
    // none), then the seconds the server must wait right after.
    const struct {
        int at;
        bool fails;
        long long wait;
    } steps[] = {
        {0, true, 0},    {10, true, 0},  {20, true, 40},
        {30, false, 30}, {59, false, 1}, {60, false, 0},  // the first failure has left the window
        {61, true, 9},                                    // failures at 10, 20 and 61: free at 70
        {69, false, 1},  {70, false, 0}, {200, false, 0},
    };
    const auto start = now;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.at);
        now = start + std::chrono::seconds(step.at);
        if (step.fails) {
            limit.Failed(server);
        }
        EXPECT_EQ(limit.SecondsToWait(server), step.wait);
        EXPECT_EQ(limit.SecondsToWait("127.0.0.1:27016"), 0);
    }
}

TEST(RconFailureLimit, RoundsPartSecondsUp) {
    auto now = RconFailureLimit::Clock::time_point() + 5000s;
    RconFailureLimit limit([&] { return now; });
    for (int i = 0; i < 3; ++i) {
        limit.Failed("s");
    }
    now += 59500ms;
    EXPECT_EQ(limit.SecondsToWait("s"), 1);
    now += 499ms;
    EXPECT_EQ(limit.SecondsToWait("s"), 1);
    now += 1ms;
    EXPECT_EQ(limit.SecondsToWait("s"), 0);
}

}  // namespace
}  // namespace vistral
