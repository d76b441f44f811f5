// The sweep pass's send rate: 65,024 datagrams (third number 0 to 254 by 2,
// fourth 1 to 254), to loopback addresses. Run inside a private network
// namespace (scripts/bench does).

#include <benchmark/benchmark.h>

#include "scan/ScanPass.h"

namespace vistral {
namespace {

void BM_SweepPass(benchmark::State& state) {
    UdpClient udp;
    QueryClock clock;
    ScanPassInputs inputs;
    inputs.mode = ScanMode::Sweep;
    inputs.range = SweepRange{"127", "0", "0", "254", "1", "254"};
    std::size_t sent = 0;
    for (auto _ : state) {
        const ScanPassResult result = RunScanPass(inputs, udp, clock);
        if (!result.completed) {
            state.SkipWithError("the pass ended early");
            break;
        }
        sent += result.sent;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(sent));
    state.counters["datagrams_per_pass"] =
        static_cast<double>(sent) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SweepPass)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace vistral
