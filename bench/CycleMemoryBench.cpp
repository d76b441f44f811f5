// The cycle's memory with 10,000 rows: the found list, the snapshot taken by a
// tick and the Scanner grid's contents computed from it.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <fstream>

#include "query/ServerRow.h"
#include "scan/ScanCycle.h"
#include "scan/ServerGrid.h"

namespace vistral {
namespace {

// The second number in statm is the resident size in pages, so 25,600 pages of 4,096 bytes give
// 100 MiB. If the file cannot be read, the result is 0.
double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

ServerRow Row(int i) {
    ServerFields f;
    f[Field::Address] =
        "127." + std::to_string(i / 250 % 256) + "." + std::to_string(i % 250) + ".1:27015";
    f[Field::Name] = "Server number " + std::to_string(i) + " | a typical long server name";
    f[Field::Map] = "de_dust2";
    f[Field::Folder] = "cstrike";
    f[Field::Game] = "Counter-Strike";
    f[Field::Protocol] = "47";
    f[Field::Players] = "12";
    f[Field::Max] = "32";
    f[Field::ServerType] = "d";
    f[Field::Os] = "l";
    f[Field::Password] = "0";
    f[Field::Secure] = "1";
    f[Field::Version] = "1.1.2.5+";
    f[Field::Engine] = "1";
    f[Field::Ping] = "3";
    return JoinServerRow(f);
}

// With empty actions the cycle starts no scan or refresh work, whose memory would blur the figure.
struct NoActions : CycleActions {
    void StartScanPass() override {}
    void StopScanPass() override {}
    void StartRefresh() override {}
};

void BM_CycleMemory10000Rows(benchmark::State& state) {
    constexpr int kRows = 10000;
    for (auto _ : state) {
        // Read before the lists exist, so that the growth includes them.
        const double before = ResidentMiB();
        ScanLists lists;
        NoActions actions;
        ScanCycle cycle(lists, actions, true, true);
        for (int i = 0; i < kRows; ++i) {
            StoreServerRow(lists.found, Row(i));
        }
        // The tick turns the found rows into the snapshot; filling the found list again then has
        // both held at once.
        cycle.Tick();
        for (int i = 0; i < kRows; ++i) {
            StoreServerRow(lists.found, Row(i));  // the next cycle's rows
        }
        const auto grid = ScannerGrid(lists.shown.Snapshot(), GridHeaders{});
        benchmark::DoNotOptimize(grid.data());
        state.counters["rows"] = static_cast<double>(lists.shown.Size());
        // The grid's first row is the header, which is not counted.
        state.counters["grid_rows"] = static_cast<double>(grid.size() - 1);
        state.counters["resident_growth_MiB"] = ResidentMiB() - before;
    }
}
// One iteration only: a second could reuse memory the first had freed and show too little growth.
BENCHMARK(BM_CycleMemory10000Rows)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace vistral
