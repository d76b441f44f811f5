// A scan pass stopped from another thread, as a page change stops it. The
// tests in this file own the addresses 127.36.0.0/16 and 127.37.0.0/16.

#include <gtest/gtest.h>

#include <stop_token>
#include <thread>

#include "EngineHarness.h"

namespace vistral::e2e {
namespace {

using namespace std::chrono_literals;

// Checks that a pass obeys its stop token both midway and before its first query, holding the
// count it returns against the socket's SentCount. The first test requests the stop from a second
// thread; the second hands over a token already stopped, for sweep, monitor and broadcast, and
// then asks the fake servers whether anything arrived.
TEST(EngineStop, AStopDuringABigSweepEndsThePassEarly) {
    TestEngine engine;
    engine.Start();
    // Nothing listens on these addresses.
    const SweepRange range{"127", "36", "0", "254", "1", "254"};
    // Two queries for each target: third numbers 0, 2, ..., 254 make 128, fourth numbers 254, so
    // 65,024 in all.
    constexpr std::size_t kFullPass = 2 * 128 * 254;

    std::stop_source stop;
    std::jthread pageChange([&] {
        // Waiting for 200 queries puts the stop inside the pass. Should they not go out in 30 s,
        // the stop is requested all the same.
        WaitUntil([&] { return engine.engine().Udp().SentCount() >= 200; }, 30s);
        stop.request_stop();
    });
    const ScanPassResult pass = engine.Pass({ScanMode::Sweep, range, {}}, stop.get_token());
    pageChange.join();

    EXPECT_FALSE(pass.completed);
    EXPECT_GE(pass.sent, 200u);
    EXPECT_LT(pass.sent, kFullPass);
    EXPECT_EQ(engine.engine().Udp().SentCount(), pass.sent);  // nothing after it returned
}

TEST(EngineStop, AStopRequestedBeforeThePassSendsNothing) {
    FakeHlds fake(R"(
server 127.37.2.1 goldsrc
server 127.37.3.1 source
)");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    // The sweep and the monitor list cover fake servers, so a stray query would be counted there
    // too.
    const ScanPassInputs cases[] = {
        {ScanMode::Sweep, {"127", "37", "2", "2", "1", "2"}, {}},
        {ScanMode::Monitor, {}, {"127.37.3.1:27015", "127.37.2.1:27015"}},
        {ScanMode::Broadcast, {}, {}},
    };
    for (const ScanPassInputs& inputs : cases) {
        SCOPED_TRACE("mode " + std::to_string(static_cast<int>(inputs.mode)));
        // A new engine for each mode, so SentCount starts at zero.
        TestEngine engine;
        engine.Start();
        std::stop_source stop;
        stop.request_stop();
        const ScanPassResult pass = engine.Pass(inputs, stop.get_token());
        EXPECT_FALSE(pass.completed);
        EXPECT_EQ(pass.sent, 0u);
        EXPECT_EQ(engine.engine().Udp().SentCount(), 0u);
    }
    for (const std::string_view address : {"127.37.2.1:27015", "127.37.3.1:27015"}) {
        const auto counts = SettledCounts(fake, address);
        ASSERT_TRUE(counts) << address;
        EXPECT_EQ(counts->at("received"), 0u) << address;
    }
}

}  // namespace
}  // namespace vistral::e2e
