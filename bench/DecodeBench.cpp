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
    const std::string reply = PlayersReply(static_cast<std::uint8_t>(state.range(0)));
    for (auto _ : state) {
        auto players = DecodePlayers(reply);
        benchmark::DoNotOptimize(players);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["players"] = static_cast<double>(DecodePlayers(reply).size());
}

BENCHMARK(BM_DecodeSourceInfo);
BENCHMARK(BM_DecodeGoldSrcInfo);
BENCHMARK(BM_DecodeInfoString);
BENCHMARK(BM_DecodePlayers)->Arg(32);

}  // namespace
}  // namespace vistral::bench
