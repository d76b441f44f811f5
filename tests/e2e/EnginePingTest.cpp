// The ping a row is stored with: the echo's round trip, the time since the
// query when echo is not used, and the wait that runs out when a host ignores
// echo. The tests in this file own the addresses 127.35.0.0/16; the one that
// needs echo ignored runs itself again in a network namespace of its own.

#include <gtest/gtest.h>

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <thread>

#include "EngineHarness.h"

namespace vistral::e2e {
namespace {

using namespace std::chrono_literals;

long long PingOf(const ServerFields& row) {
    long long value = -1;
    const std::string& text = row[Field::Ping];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : -1;
}

long long MsBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// With the listener started only `delay` after the pass, the replies wait in
// the socket: a ping taken from the query's time includes the delay, one
// measured by echo does not.
TEST(EnginePing, WithoutEchoThePingIsTheTimeSinceTheQuery) {
    FakeHlds fake(R"(
server 127.35.1.1 goldsrc
server 127.35.1.2 source
)");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    const SweepRange range{"127", "35", "1", "1", "1", "2"};
    struct Case {
        QueryEngine::Echo echo;
        std::chrono::milliseconds delay;
        long long atLeast;  // the ping's bounds besides the time the case took;
        long long below;    // -1 for none
    };
    const Case cases[] = {
        {QueryEngine::Echo::Never, 0ms, 0, -1},
        {QueryEngine::Echo::Never, 300ms, 300, -1},
        {QueryEngine::Echo::IfAllowed, 300ms, 0, 300},  // the echo's round trip alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("echo " + std::to_string(static_cast<int>(c.echo)) + ", delay " +
                     std::to_string(c.delay.count()));
        TestEngine engine(c.echo);
        ASSERT_EQ(engine.engine().Rows().UsesEcho(), c.echo == QueryEngine::Echo::IfAllowed)
            << "echo requests need a raw or ICMP datagram socket";
        const auto start = SteadyClock::now();
        ASSERT_TRUE(engine.Pass({ScanMode::Sweep, range, {}}).completed);
        std::this_thread::sleep_for(c.delay);
        engine.Start();
        ASSERT_TRUE(engine.Settle(2 + 1, 2));
        const long long took = MsBetween(start, SteadyClock::now());
        const auto rows = engine.Rows();
        ASSERT_EQ(rows.size(), 2u);
        for (const auto& [address, row] : rows) {
            const long long ping = PingOf(row);
            EXPECT_GE(ping, c.atLeast) << address << " " << Describe(row);
            EXPECT_LE(ping, took) << address;
            if (c.below >= 0) {
                EXPECT_LT(ping, c.below) << address;
            }
        }
    }
}

// What vistral-query relies on before it prints the found list: once the row
// pinger is idle, every row it was given is stored. Checked right at the moment
// it turns idle, many times over.
TEST(EnginePing, OnceTheRowPingerIsIdleEveryRowIsStored) {
    StringList found;
    QueryClock clock;
    RowPinger rows(found, Pinger::Open(), clock);
    ASSERT_TRUE(rows.UsesEcho()) << "echo requests need a raw or ICMP datagram socket";
    constexpr std::size_t kRows = 5000;
    std::size_t missing = 0;
    for (std::size_t i = 0; i < kRows; ++i) {
        const std::string host =
            "127.35.1" + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
        ServerFields fields;
        fields[Field::Address] = host + ":27015";
        rows.Add(fields, At(host + ":27015"));
        const auto deadline = SteadyClock::now() + 2s;
        while (!rows.Idle() && SteadyClock::now() < deadline) {
        }
        if (found.Size() != i + 1) {
            ++missing;
            ASSERT_TRUE(WaitUntil([&] { return found.Size() == i + 1; }));
        }
    }
    EXPECT_EQ(missing, 0u) << "rows not yet stored when the row pinger was idle";
}

// Hosts that ignore echo still get their rows, after the echo's wait; and the
// waits of many hosts run side by side, not one after the other.
TEST(EnginePing, RowsOfHostsIgnoringEchoAreStoredAfterOneWait) {
    if (std::getenv("VISTRAL_ECHO_IGNORED") == nullptr) {
        EXPECT_TRUE(RunThisTestWithEchoIgnored());
        return;
    }
    ASSERT_TRUE(EchoIgnoredHere());
    constexpr std::size_t kServers = 20;
    FakeHlds fake("servers 127.35.2.1 " + std::to_string(kServers) + " goldsrc\nname Mute {n}\n");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    TestEngine engine;
    ASSERT_TRUE(engine.engine().Rows().UsesEcho()) << "echo requests need a raw or ICMP socket";
    engine.Start();

    const auto start = SteadyClock::now();
    const ScanPassResult pass =
        engine.Pass({ScanMode::Sweep, {"127", "35", "2", "2", "1", "20"}, {}});
    ASSERT_TRUE(pass.completed);
    // Both replies of a host wait for the same echo.
    ASSERT_TRUE(engine.Settle(2 * kServers, kServers, 10s)) << engine.found().Size() << " rows";
    const long long took = MsBetween(start, SteadyClock::now());

    const auto rows = engine.Rows();
    ASSERT_EQ(rows.size(), kServers);
    for (const auto& [address, row] : rows) {
        const long long ping = PingOf(row);
        EXPECT_GE(ping, 350) << address;  // the wait of 400 ms ran out
        EXPECT_LT(ping, 1000) << address;
    }
    // 20 waits one after the other would take 8 s.
    EXPECT_LT(took, 2000);
}

}  // namespace
}  // namespace vistral::e2e
