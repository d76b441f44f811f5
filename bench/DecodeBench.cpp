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
#include "query/SplitRules.h"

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

// The listener's work for a split rules reply: the parts put back together,
// then the pairs taken from the whole.
void BM_DecodeSplitRules(benchmark::State& state) {
    const std::string body = RulesBody(static_cast<std::uint16_t>(state.range(0)));
    const std::vector<std::string> parts = SplitIntoParts(body, kFullSplitPartSize);
    const Endpoint sender{htonl(INADDR_LOOPBACK), 27015};
    const SplitRules::Clock::time_point now{};
    SplitRules split;
    std::size_t decoded = 0;
    for (auto _ : state) {
        std::optional<std::string> text = split.First(parts[0], sender, now);
        for (std::size_t k = 1; k < parts.size(); ++k) {
            text = split.Later(parts[k], sender, now);
        }
        if (!text) {
            state.SkipWithError("the parts were not put back together");
            break;
        }
        const std::vector<Rule> rules = DecodeRules(*text);
        decoded = rules.size();
        benchmark::DoNotOptimize(rules.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
    state.counters["parts"] = static_cast<double>(parts.size());
    state.counters["rules"] = static_cast<double>(decoded);
}

BENCHMARK(BM_DecodeSourceInfo);
BENCHMARK(BM_DecodeGoldSrcInfo);
BENCHMARK(BM_DecodeInfoString);
BENCHMARK(BM_DecodePlayers)->Arg(32);
BENCHMARK(BM_DecodeSplitRules)->Arg(200);

}  // namespace
}  // namespace vistral::bench
