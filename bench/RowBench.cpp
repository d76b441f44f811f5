// Server rows: joining and splitting them, storing them in the shared list,
// sorting the list and the comparison the sort uses.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Replies.h"
#include "query/ServerRow.h"
#include "query/StandardOrder.h"
#include "query/StringList.h"

namespace vistral::bench {
namespace {

// Rows of `count` distinct servers, in a fixed shuffled order.
std::vector<std::string> ShuffledRows(std::size_t count, int variant = 0) {
    std::vector<std::string> rows;
    rows.reserve(count);
    for (std::size_t n = 0; n < count; ++n) {
        rows.push_back(JoinServerRow(ServerFieldsFor(n, variant)));
    }
    std::shuffle(rows.begin(), rows.end(), std::mt19937(2024));
    return rows;
}

void BM_JoinServerRow(benchmark::State& state) {
    const ServerFields fields = ServerFieldsFor(77, 1);
    for (auto _ : state) {
        auto row = JoinServerRow(fields);
        benchmark::DoNotOptimize(row);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SplitServerRow(benchmark::State& state) {
    const ServerRow row = JoinServerRow(ServerFieldsFor(77, 1));
    for (auto _ : state) {
        auto fields = SplitServerRow(row);
        benchmark::DoNotOptimize(fields);
    }
    state.SetItemsProcessed(state.iterations());
}

// Each server answers two queries: its first row is appended, the second
// replaces it. Batched: all first answers, then all second ones.
void BM_StoreServerRowBatched(benchmark::State& state) {
    const auto servers = static_cast<std::size_t>(state.range(0));
    const std::vector<std::string> first = ShuffledRows(servers, 0);
    const std::vector<std::string> second = ShuffledRows(servers, 1);
    for (auto _ : state) {
        StringList found;
        for (const std::string& row : first) {
            StoreServerRow(found, row);
        }
        for (const std::string& row : second) {
            StoreServerRow(found, row);
        }
        benchmark::DoNotOptimize(found.Size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(2 * servers));
}

// Paired: each server's second answer comes right after its first.
void BM_StoreServerRowPaired(benchmark::State& state) {
    const auto servers = static_cast<std::size_t>(state.range(0));
    const std::vector<std::string> first = ShuffledRows(servers, 0);
    const std::vector<std::string> second = ShuffledRows(servers, 1);
    for (auto _ : state) {
        StringList found;
        for (std::size_t i = 0; i < servers; ++i) {
            StoreServerRow(found, first[i]);
            StoreServerRow(found, second[i]);
        }
        benchmark::DoNotOptimize(found.Size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(2 * servers));
}

void BM_TakeSorted(benchmark::State& state) {
    const std::vector<std::string> rows = ShuffledRows(static_cast<std::size_t>(state.range(0)));
    StringList list;
    for (auto _ : state) {
        state.PauseTiming();
        list.Assign(rows);
        state.ResumeTiming();
        auto sorted = list.TakeSorted();
        benchmark::DoNotOptimize(sorted);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Neighbouring rows of a shuffled list: they share "10.0." and differ after it.
void BM_StandardCompareAddressRows(benchmark::State& state) {
    const std::vector<std::string> rows = ShuffledRows(1024);
    std::size_t i = 0;
    for (auto _ : state) {
        const int order = StandardCompare(rows[i], rows[(i + 1) % rows.size()]);
        benchmark::DoNotOptimize(order);
        i = (i + 1) % rows.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// Player entries whose names start alike and are not ASCII, so both are decoded.
void BM_StandardCompareCyrillicNames(benchmark::State& state) {
    std::vector<std::string> names;
    for (int n = 0; n < 64; ++n) {
        const std::string frags = "\xBF" + std::to_string(n * 3);
        names.push_back("\xD0\x98\xD0\xB3\xD1\x80\xD0\xBE\xD0\xBA" + std::to_string(n) + frags);
        names.push_back("\xC8\xE3\xF0\xEE\xEA" + std::to_string(n) + frags);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const int order = StandardCompare(names[i], names[(i + 1) % names.size()]);
        benchmark::DoNotOptimize(order);
        i = (i + 1) % names.size();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_JoinServerRow);
BENCHMARK(BM_SplitServerRow);
// Linear: 5 and 25 times the servers should cost about 5 and 25 times as much.
BENCHMARK(BM_StoreServerRowBatched)
    ->Arg(2000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreServerRowPaired)
    ->Arg(2000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeSorted)->Arg(2000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardCompareAddressRows);
BENCHMARK(BM_StandardCompareCyrillicNames);

}  // namespace
}  // namespace vistral::bench
