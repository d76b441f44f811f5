// One refresh of a Scanner grid of 2,000 servers as the window thread does it:
// the computed contents handed to the grid's model, then the visible part
// painted. Offscreen; computing the contents is the refresh thread's work and
// is measured apart.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QWindow>
#include <memory>

#include "query/ServerRow.h"
#include "scan/ServerGrid.h"
#include "ui/GridDrawing.h"
#include "ui/ServerGridModel.h"
#include "ui/ServerGridView.h"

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

// Counts the paints a widget gets, so the figure shows that every apply was drawn.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// The refresh as the window applies it: the grid built as the main window builds
// it, shown and exposed, the content put in and the rows drawn.
void BM_ApplyScannerGrid2000OnWindowThread(benchmark::State& state) {
    const auto grid = ScannerGrid(Rows(2000), kHeaders);
    ui::ServerGridModel model;
    std::unique_ptr<QTableView> view(ui::MakeServerGrid(nullptr, "SG", &model, true));
    view->resize(640, 400);
    view->show();
    while (view->windowHandle() == nullptr || !view->windowHandle()->isExposed()) {
        QApplication::processEvents();
    }
    PaintCounter counter;
    view->viewport()->installEventFilter(&counter);
    for (auto _ : state) {
        ui::ApplyGridContent(*view, model, grid);
        view->viewport()->repaint();
    }
    state.counters["paints per apply"] =
        static_cast<double>(counter.paints) / static_cast<double>(state.iterations());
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
