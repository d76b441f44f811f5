// The time of "status" on a LAN of fake servers, one server after another, on
// both consoles: a session per server (open, status, close), and one command
// on sessions already open. It asks the servers that bench/rcon-lan starts:
// 50 GoldSrc servers from 127.72.0.1 and 50 Source servers from 127.72.1.1,
// password "bench", 16 players each.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "query/RconSession.h"

namespace {

using namespace vistral;
using namespace std::chrono_literals;

constexpr int kServers = 50;
constexpr const char* kPassword = "bench";

std::vector<Endpoint> Servers(RconProtocol protocol) {
    in_addr first{};
    inet_pton(AF_INET, protocol == RconProtocol::GoldSrc ? "127.72.0.1" : "127.72.1.1", &first);
    std::vector<Endpoint> servers;
    for (int i = 0; i < kServers; ++i) {
        servers.push_back(
            Endpoint{htonl(ntohl(first.s_addr) + static_cast<std::uint32_t>(i)), 27015});
    }
    return servers;
}

RconLimits Limits(std::chrono::milliseconds quiet) {
    RconLimits limits;
    limits.quiet = quiet;
    return limits;
}

// A new session for each server, as a window opened on each in turn.
void SessionPerServer(benchmark::State& state, RconProtocol protocol) {
    const auto servers = Servers(protocol);
    const RconLimits limits = Limits(std::chrono::milliseconds(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const Endpoint& server : servers) {
            RconFailureLimit failures;
            auto session = MakeRconSession(protocol, server, limits, failures);
            RconResult result = session->Open(kPassword);
            if (result.ok()) {
                result = session->Run("status");
            }
            if (!result.ok()) {
                state.SkipWithError(("status on " + server.Text() + ": " + result.message).c_str());
                return;
            }
            bytes += result.output.size();
            session->Close();
        }
    }
    state.counters["servers"] = kServers;
    state.counters["per_server"] =
        benchmark::Counter(static_cast<double>(kServers) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// The sessions are open: only the commands are timed.
void OpenSessions(benchmark::State& state, RconProtocol protocol) {
    const auto servers = Servers(protocol);
    const RconLimits limits = Limits(std::chrono::milliseconds(state.range(0)));
    RconFailureLimit failures;
    std::vector<std::unique_ptr<RconSession>> sessions;
    for (const Endpoint& server : servers) {
        sessions.push_back(MakeRconSession(protocol, server, limits, failures));
        if (!sessions.back()->Open(kPassword).ok()) {
            state.SkipWithError(("cannot open " + server.Text()).c_str());
            return;
        }
    }
    for (auto _ : state) {
        for (auto& session : sessions) {
            const RconResult result = session->Run("status");
            if (!result.ok()) {
                state.SkipWithError(result.message.c_str());
                return;
            }
            benchmark::DoNotOptimize(result.output.data());
        }
    }
    state.counters["per_server"] =
        benchmark::Counter(static_cast<double>(kServers) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The argument is the GoldSrc quiet time in ms (its output has no end mark);
// Source ends on its echo and ignores it. 300 is the engine's own.
BENCHMARK_CAPTURE(SessionPerServer, goldsrc, RconProtocol::GoldSrc)
    ->Arg(300)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK_CAPTURE(SessionPerServer, source, RconProtocol::Source)
    ->Arg(300)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(OpenSessions, goldsrc, RconProtocol::GoldSrc)
    ->Arg(300)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK_CAPTURE(OpenSessions, source, RconProtocol::Source)
    ->Arg(300)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
