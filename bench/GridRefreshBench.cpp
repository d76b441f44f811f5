// One refresh of a Scanner grid of 2,000 and 10,000 servers as the window thread does it:
// the computed contents handed to the grid's model, then the visible part
// painted. Offscreen; computing the contents is the refresh thread's work and
// is measured apart.

#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QThreadPool>
#include <QWindow>
#include <array>
#include <memory>

#include "query/ServerRow.h"
#include "scan/ScanCycle.h"
#include "scan/ServerGrid.h"
#include "ui/GridDrawing.h"
#include "ui/GridSortFilter.h"
#include "ui/PreparedRows.h"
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

// What the refresh thread adds to a refresh for the window: the sort keys of
// the column (the second argument: 4 the players, 2 the server names) and the
// texts the filter searches.
void BM_PrepareRowsOffWindowThread(benchmark::State& state) {
    const auto grid = ScannerGrid(Rows(static_cast<int>(state.range(0))), kHeaders);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ui::PrepareRows(grid, {static_cast<int>(state.range(1)), false}));
    }
}
BENCHMARK(BM_PrepareRowsOffWindowThread)
    ->Args({10000, ColumnIndex(GridColumn::Players)})
    ->Args({10000, ColumnIndex(GridColumn::Name)})
    ->Unit(benchmark::kMillisecond);

// Counts the paints a widget gets, so the figure shows that every apply was drawn.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

template <typename View>
void Expose(View& view) {
    view.resize(640, 400);
    view.show();
    while (view.windowHandle() == nullptr || !view.windowHandle()->isExposed()) {
        QApplication::processEvents();
    }
}

// A refresh as the refresh thread hands it over: the rows and what it
// prepared of them for the grid's sort.
struct Refresh {
    std::vector<GridRow> content;
    ui::PreparedRows prepared;
};

// Two refreshes that differ in the last row's ping, taken in turn, so that each
// apply brings new content, as a refresh does.
std::array<Refresh, 2> Refreshes(int count, ui::GridSort sort = {}) {
    auto grid = ScannerGrid(Rows(count), kHeaders);
    auto changed = grid;
    changed.back()[ColumnIndex(GridColumn::Ping)] += "1";
    auto prepared = ui::PrepareRows(grid, sort);
    auto preparedChanged = ui::PrepareRows(changed, sort);
    return {Refresh{std::move(grid), std::move(prepared)},
            Refresh{std::move(changed), std::move(preparedChanged)}};
}

// Applies the two refreshes in turn and draws, timing each apply and its
// drawing only.
void ApplyInTurn(benchmark::State& state, QTableView& view, ui::ServerGridModel& model,
                 const std::array<Refresh, 2>& refreshes) {
    std::size_t turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The replaced content is freed on a pool thread. Here, unlike in the
        // window, the content was made on this thread, so that freeing would
        // hold this thread's memory pool while it draws: it is let finish first.
        QThreadPool::globalInstance()->waitForDone();
        Refresh refresh = refreshes[turn++ % 2];
        state.ResumeTiming();
        ui::ApplyGridContent(view, model, std::move(refresh.content), std::move(refresh.prepared));
        view.viewport()->repaint();
    }
}

// The refresh as the window applies it: the grid built as the main window builds
// it (with its sort and filter), shown and exposed, the content put in and the
// rows drawn. Each iteration moves in a copy made outside the timing, as the
// window moves in what the refresh thread computed.
void BM_ApplyScannerGridOnWindowThread(benchmark::State& state) {
    ui::ServerGridModel model;
    std::unique_ptr<QTableView> view(ui::MakeServerGrid(nullptr, "SG", &model, true));
    ui::InstallGridSortFilter(view.get());
    Expose(*view);
    PaintCounter counter;
    view->viewport()->installEventFilter(&counter);
    ApplyInTurn(state, *view, model, Refreshes(static_cast<int>(state.range(0))));
    state.counters["paints per apply"] =
        static_cast<double>(counter.paints) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ApplyScannerGridOnWindowThread)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same with the grid sorted by a column, as after a header click: the
// second argument, 4 the players, 2 the server names.
void BM_ApplySortedScannerGridOnWindowThread(benchmark::State& state) {
    ui::ServerGridModel model;
    std::unique_ptr<QTableView> view(ui::MakeServerGrid(nullptr, "SG", &model, true));
    ui::GridSortFilter* proxy = ui::InstallGridSortFilter(view.get());
    proxy->HeaderClicked(static_cast<int>(state.range(1)));
    Expose(*view);
    ApplyInTurn(state, *view, model, Refreshes(static_cast<int>(state.range(0)), proxy->Sort()));
}
BENCHMARK(BM_ApplySortedScannerGridOnWindowThread)
    ->Args({10000, ColumnIndex(GridColumn::Players)})
    ->Args({10000, ColumnIndex(GridColumn::Name)})
    ->Unit(benchmark::kMillisecond);

// A key typed into the filter field and erased again, in turn: "Server 4"
// shows 1,111 of 10,000 rows, "Server 42" 111, so each keystroke hides or
// shows a thousand rows. Timed: the filter applied and the rows drawn.
void BM_FilterKeystrokeOnWindowThread(benchmark::State& state) {
    ui::ServerGridModel model;
    std::unique_ptr<QTableView> view(ui::MakeServerGrid(nullptr, "SG", &model, true));
    ui::InstallGridSortFilter(view.get());
    Expose(*view);
    Refresh refresh = Refreshes(static_cast<int>(state.range(0)))[0];
    ui::ApplyGridContent(*view, model, std::move(refresh.content), std::move(refresh.prepared));
    view->viewport()->repaint();
    const QString typed[] = {QStringLiteral("Server 42"), QStringLiteral("Server 4")};
    std::size_t turn = 0;
    for (auto _ : state) {
        ui::ApplyGridFilter(*view, model, ui::GridFilter{.text = typed[turn++ % 2]});
        view->viewport()->repaint();
    }
}
BENCHMARK(BM_FilterKeystrokeOnWindowThread)->Arg(10000)->Unit(benchmark::kMillisecond);

// The yardstick: a plain QTableView over ready strings, no drawing of its own,
// the same rows put in the same way and drawn.
class PlainModel final : public QAbstractTableModel {
  public:
    void Set(std::vector<QStringList> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    int rowCount(const QModelIndex& = {}) const override { return static_cast<int>(rows_.size()); }
    int columnCount(const QModelIndex& = {}) const override { return kGridColumns; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) {
            return {};
        }
        return rows_[static_cast<std::size_t>(index.row())][index.column()];
    }

  private:
    std::vector<QStringList> rows_;
};

void BM_ApplyPlainTableView(benchmark::State& state) {
    const auto grid = ScannerGrid(Rows(static_cast<int>(state.range(0))), kHeaders);
    std::vector<QStringList> ready;
    for (std::size_t r = 1; r < grid.size(); ++r) {
        QStringList cells;
        for (const std::string& cell : grid[r]) {
            cells << QString::fromStdString(cell);
        }
        ready.push_back(cells);
    }
    PlainModel model;
    QTableView view;
    view.setModel(&model);
    Expose(view);
    for (auto _ : state) {
        state.PauseTiming();
        auto content = ready;
        state.ResumeTiming();
        model.Set(std::move(content));
        view.viewport()->repaint();
    }
}
BENCHMARK(BM_ApplyPlainTableView)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// What a tick costs the window thread: the found rows become the snapshot.
struct NoActions final : CycleActions {
    void StartScanPass() override {}
    void StopScanPass() override {}
    void StartRefresh() override {}
};

void BM_TickOnWindowThread(benchmark::State& state) {
    const auto rows = Rows(static_cast<int>(state.range(0)));
    std::vector<std::string> shuffled(rows.rbegin(), rows.rend());
    ScanLists lists;
    NoActions actions;
    ScanCycle cycle(lists, actions, false, true);
    for (auto _ : state) {
        state.PauseTiming();
        lists.found.Assign(shuffled);
        state.ResumeTiming();
        cycle.Tick();
    }
}
BENCHMARK(BM_TickOnWindowThread)->Arg(10000)->Unit(benchmark::kMillisecond);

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
