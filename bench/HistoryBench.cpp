// The refresh history at the grid's scale: 10,000 servers refreshed every 5 s
// for an hour. Reports the time one refresh's grid takes to record once an
// hour of points is held, and the heap each server then takes.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>
#include <vector>

#include "scan/ServerHistory.h"

namespace vistral {
namespace {

constexpr int kServers = 10'000;
constexpr std::chrono::seconds kRefresh{5};

// A few grids of every server, told apart by their players and pings, so the
// stretches merge changing values.
std::vector<std::vector<GridRow>> Grids() {
    std::vector<std::vector<GridRow>> grids(4);
    for (std::size_t g = 0; g < grids.size(); ++g) {
        grids[g].resize(kServers + 1);
        for (int i = 0; i < kServers; ++i) {
            GridRow& row = grids[g][static_cast<std::size_t>(i) + 1];
            Cell(row, GridColumn::Address) =
                "127." + std::to_string(i / 250 % 256) + "." + std::to_string(i % 250) + ".1:27015";
            Cell(row, GridColumn::Players) =
                std::to_string((i + static_cast<int>(g)) % 33) + " / 32";
            Cell(row, GridColumn::Ping) = (i + static_cast<int>(g)) % 50 == 0
                                              ? std::string(kTimeOut)
                                              : std::to_string(3 + (i * 7 + g) % 90);
        }
    }
    return grids;
}

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

void BM_HistoryRefresh10000Servers(benchmark::State& state) {
    const auto grids = Grids();
    const std::size_t before = HeapInUse();
    ServerHistory history;
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    std::size_t refresh = 0;
    // An hour of refreshes first: every server holds its whole hour.
    for (; refresh < static_cast<std::size_t>(ServerHistory::kSpan / kRefresh); ++refresh) {
        history.Record(grids[refresh % grids.size()], now);
        now += kRefresh;
    }
    const std::size_t held = HeapInUse() - before;
    for (auto _ : state) {
        history.Record(grids[refresh % grids.size()], now);
        now += kRefresh;
        ++refresh;
    }
    state.counters["servers"] = static_cast<double>(history.Servers());
    state.counters["points_per_server"] =
        static_cast<double>(history.Of(Cell(grids[0][1], GridColumn::Address), now).size());
    state.counters["bytes_per_server"] = static_cast<double>(held) / kServers;
    state.counters["total_MiB"] = static_cast<double>(held) / (1024.0 * 1024.0);
}
BENCHMARK(BM_HistoryRefresh10000Servers)->Unit(benchmark::kMillisecond);

// Reading one server's hour, as the chart does after each refresh.
void BM_HistoryOfOneServer(benchmark::State& state) {
    const auto grids = Grids();
    ServerHistory history;
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    for (std::size_t refresh = 0; refresh < ServerHistory::kSpan / kRefresh; ++refresh) {
        history.Record(grids[refresh % grids.size()], now);
        now += kRefresh;
    }
    const std::string& address = Cell(grids[0][kServers / 2], GridColumn::Address);
    for (auto _ : state) {
        benchmark::DoNotOptimize(history.Of(address, now));
    }
}
BENCHMARK(BM_HistoryOfOneServer)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vistral
