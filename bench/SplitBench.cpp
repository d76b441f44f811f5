// The listener's cost for a big server's split reply: the parts (shuffled) put
// back together, decompressed when compressed, then decoded whole.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "SplitParts.h"
#include "query/Details.h"
#include "query/SplitAssembler.h"

namespace vistral::bench {
namespace {

// The count byte must match the loop's 64 entries. The reply comes to about 2.2 KB, too big for
// one usual 1,400-byte datagram.
std::string BigPlayers() {
    test::ByteBuilder reply(std::string(4, '\xFF') + "D");
    reply.Byte(64);
    for (int i = 1; i <= 64; ++i) {
        reply.Byte(0).Text("Player " + std::to_string(i) + " of a big server").Int32(i).Int32(0);
    }
    return reply.Take();
}

std::string BigRules() {
    test::ByteBuilder reply(std::string(4, '\xFF') + "E");
    // The count is 16 bits, low byte first, and must match the loop below.
    reply.Byte(200).Byte(0);
    for (int i = 1; i <= 200; ++i) {
        reply.Text("sv_big_rule_" + std::to_string(i)).Text("value " + std::to_string(i));
    }
    return reply.Take();
}

// range(0): 0 players, 1 rules; range(1): 0 GoldSrc, 1 Source, 2 Source compressed.
void BM_AssembleSplitReply(benchmark::State& state) {
    const bool players = state.range(0) == 0;
    const std::string reply = players ? BigPlayers() : BigRules();
    // Forms 1 and 2 share both sizes, so they can be compared for the cost of compression.
    const test::SplitForm form = state.range(1) == 0   ? test::Form(9, 1391)
                                 : state.range(1) == 1 ? test::Form(12, 1248)
                                                       : test::Form(12, 1248, 0x1234, true);
    std::vector<std::string> parts = test::CutReply(reply, form);
    // The fixed seed gives the same arrival order on every run.
    std::shuffle(parts.begin(), parts.end(), std::mt19937(7));
    const Endpoint server{htonl(INADDR_LOOPBACK), 27015};
    // One constant time for every part keeps clock reads out of the measurement.
    const SplitAssembler::Clock::time_point now{};
    std::size_t decoded = 0;
    for (auto _ : state) {
        // A new assembler each round, since the same parts are fed again and must not meet state
        // from the round before.
        SplitAssembler assembler;
        std::optional<SplitAssembler::Reply> whole;
        for (const std::string& part : parts) {
            // Each call overwrites the result, so the check below sees only what the last part
            // returned.
            whole = assembler.Add(part, server, server, now);
        }
        if (!whole) {
            state.SkipWithError("the parts were not put back together");
            // SkipWithError does not leave the loop by itself.
            break;
        }
        // The count is reported as "decoded" and should read 64 for players or 200 for rules.
        decoded = players ? DecodePlayers(whole->bytes).size()
                          : DecodeRules(RulesText(whole->bytes)).size();
        benchmark::DoNotOptimize(decoded);
    }
    state.SetItemsProcessed(state.iterations());
    // Throughput counts the reply's size before compression, not the bytes in the parts.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(reply.size()));
    state.counters["parts"] = static_cast<double>(parts.size());
    state.counters["decoded"] = static_cast<double>(decoded);
}

// The parts alone, without decoding: what assembly (and bzip2) adds.
void BM_AssembleOnly(benchmark::State& state) {
    const std::string reply = BigRules();
    const bool compressed = state.range(0) == 1;
    // These parts stay in the order they were cut, unlike the shuffled ones above, so the two
    // benchmarks differ by more than decoding.
    const auto parts = test::CutReply(reply, test::Form(12, 1248, 0x1234, compressed));
    const Endpoint server{htonl(INADDR_LOOPBACK), 27015};
    const SplitAssembler::Clock::time_point now{};
    for (auto _ : state) {
        SplitAssembler assembler;
        std::optional<SplitAssembler::Reply> whole;
        for (const std::string& part : parts) {
            whole = assembler.Add(part, server, server, now);
        }
        benchmark::DoNotOptimize(whole);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["parts"] = static_cast<double>(parts.size());
}

// Six runs: both reply kinds in each of the three forms.
BENCHMARK(BM_AssembleSplitReply)->ArgsProduct({{0, 1}, {0, 1, 2}});
// 0 is plain, 1 compressed.
BENCHMARK(BM_AssembleOnly)->Arg(0)->Arg(1);

}  // namespace
}  // namespace vistral::bench
