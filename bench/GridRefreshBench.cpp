// One refresh of a Scanner grid of 2,000 servers as the window thread does it:
// the computed contents handed to the grid's model, then the visible part
// painted. Offscreen; computing the contents is the refresh thread's work and
// is measured apart.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include "query/ServerRow.h"
#include "scan/ServerGrid.h"
#include "ui/GridDrawing.h"
#include "ui/ServerGridModel.h"

namespace vistral {
namespace {

std::vector<std::string> Rows(int count) {
    std::vector<std::string> rows;
    for (int i = 0; i < count; ++i) {
        ServerFields f;
        f.texts = {
            "127.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1) + ":27015",
            "Server " + std::to_string(i),
            "de_dust2",
            i % 2 ? "cstrike" : "tf",
            "Counter-Strike",
            "47",
            std::to_string(i % 33),
            "32",
            "d",
            i % 3 ? "l" : "w",
            i % 5 ? "0" : "1",
            "1",
            "1.1.2.5+",
            i % 2 ? "1" : "2",
            std::to_string(i % 90)};
        rows.push_back(JoinServerRow(f));
    }
    return rows;
}

const GridHeaders kHeaders{"IP Addr:Port", "Mod", "Server name", "Map", "Players", "Ping"};

void BM_ComputeScannerGrid2000(benchmark::State& state) {
    const auto rows = Rows(2000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ScannerGrid(rows, kHeaders));
    }
}
BENCHMARK(BM_ComputeScannerGrid2000)->Unit(benchmark::kMillisecond);

void BM_ApplyScannerGrid2000OnWindowThread(benchmark::State& state) {
    const auto grid = ScannerGrid(Rows(2000), kHeaders);
    ui::ServerGridModel model;
    QTableView view;
    view.setModel(&model);
    ui::InstallServerGridDrawing(&view, true);
    view.resize(640, 400);
    view.show();
    for (auto _ : state) {
        model.SetContent(grid);
        view.viewport()->repaint();
    }
}
BENCHMARK(BM_ApplyScannerGrid2000OnWindowThread)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vistral

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
