// Replies decoded per second.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "Replies.h"
#include "query/Details.h"
#include "query/Packets.h"
#include "query/ServerInfo.h"

namespace vistral::bench {
namespace {

constexpr std::string_view kSender = "127.0.0.1:27015";

// The caller builds the reply before the loop, so only decoding is timed. One iteration is one
// reply, which makes the item rate replies per second.
void DecodeInfoReply(benchmark::State& state, const std::string& reply) {
    for (auto _ : state) {
        auto fields = DecodeServerInfo(reply, kSender);
        benchmark::DoNotOptimize(fields);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(reply.size()));
}

void BM_DecodeSourceInfo(benchmark::State& state) {
    DecodeInfoReply(state, SourceInfoReply());
}
void BM_DecodeGoldSrcInfo(benchmark::State& state) {
    DecodeInfoReply(state, GoldSrcInfoReply());
}
void BM_DecodeInfoString(benchmark::State& state) {
    DecodeInfoReply(state, InfoStringReply());
}

void BM_DecodePlayers(benchmark::State& state) {
    // The count passes through eight bits, so an argument above 255 would wrap: 256 would ask for
    // 0 players.
    const std::string reply = PlayersReply(static_cast<std::uint8_t>(state.range(0)));
    for (auto _ : state) {
        auto players = DecodePlayers(reply);
        benchmark::DoNotOptimize(players);
    }
    state.SetItemsProcessed(state.iterations());
    // Decoded once more outside the timed loop, to report how many players the decoder really
    // found.
    state.counters["players"] = static_cast<double>(DecodePlayers(reply).size());
}

// A rules reply that repeats the time limit: the summary's cost should grow
// with the reply, not with its square.
void BM_SummarizeRepeatedTimeLimit(benchmark::State& state) {
    // An argument of 100 gives 100 equal rules, so the time limit comes up in every one of them.
    const std::vector<Rule> rules(static_cast<std::size_t>(state.range(0)),
                                  Rule{"mp_timelimit", "20"});
    const SelectedServer server{"Counter-Strike", "de_dust2", "0", "1.1.2.5+"};
    for (auto _ : state) {
        auto summary = SummarizeDetails(rules, server);
        benchmark::DoNotOptimize(summary);
    }
    // Gives the library the N against which Complexity() fits the times.
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_DecodeSourceInfo);
BENCHMARK(BM_DecodeGoldSrcInfo);
BENCHMARK(BM_DecodeInfoString);
BENCHMARK(BM_DecodePlayers)->Arg(32);
// Runs with 100, 1,000, 10,000 and 100,000 rules. Over these steps linear cost grows about tenfold
// each time and quadratic cost about a hundredfold, so the two are easy to tell apart.
BENCHMARK(BM_SummarizeRepeatedTimeLimit)->RangeMultiplier(10)->Range(100, 100000)->Complexity();

}  // namespace
}  // namespace vistral::bench
