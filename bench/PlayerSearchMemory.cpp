// What a player search adds to the window's memory: an empty search (every
// player matches) over 200 and 600 hostile servers, each answering 255 players
// with 990-byte names, the most one compressed reply can carry. The window and
// its finder are the program's own, offscreen; the servers are fakehlds's,
// started by bench/player-search on 127.64.0.1 and the addresses after it.
// A search over one server first makes what the program makes once (fonts,
// styles, the first thread's memory), and each run starts from memory handed
// back to the system, so the second does not reuse what the first freed.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Lang.h"
#include "app/PlayerFinder.h"
#include "ui/PlayerSearchWindow.h"

namespace vistral {
namespace {

constexpr std::uint32_t kFirstServer = 0x7F400001;  // 127.64.0.1

double StatusMiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(key)) {
            return std::stod(line.substr(std::string_view(key).size())) / 1024.0;
        }
    }
    return 0;
}

// The peak resident size counts from here on.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::vector<GridRow> Rows(int servers) {
    std::vector<GridRow> rows;
    for (int n = 0; n < servers; ++n) {
        in_addr address{htonl(kFirstServer + static_cast<std::uint32_t>(n))};
        GridRow row;
        Cell(row, GridColumn::Address) = std::string(inet_ntoa(address)) + ":27015";
        Cell(row, GridColumn::Name) = "Hostile " + std::to_string(n + 1);
        rows.push_back(std::move(row));
    }
    return rows;
}

// An empty search as the window runs it, to its end.
void Search(app::PlayerFinder& finder) {
    finder.Open();
    finder.Search(QString());
    // Bounded: every server has its time, and a stuck search ends the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (finder.Running() && std::chrono::steady_clock::now() < deadline) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    QApplication::processEvents();
}

app::PlayerFinder::Hooks HooksFor(int servers) {
    return {.rows = [servers] { return Rows(servers); }, .join = {}};
}

void BM_EmptySearchOverHostileServers(benchmark::State& state) {
    const int servers = static_cast<int>(state.range(0));
    for (auto _ : state) {
        malloc_trim(0);
        ResetPeak();
        const double before = StatusMiB("VmRSS:");
        ui::PlayerSearchWindow window;
        app::PlayerFinder finder(window, HooksFor(servers));
        Search(finder);
        state.counters["results"] = finder.Results();
        state.counters["resident_growth_MiB"] = StatusMiB("VmRSS:") - before;
        state.counters["peak_growth_MiB"] = StatusMiB("VmHWM:") - before;
        state.SetLabel(window.Status()->text().toStdString());
    }
}
BENCHMARK(BM_EmptySearchOverHostileServers)
    ->Arg(200)
    ->Arg(600)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vistral

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vistral::app::SetEnglish({});
    {
        vistral::ui::PlayerSearchWindow window;
        vistral::app::PlayerFinder finder(window, vistral::HooksFor(1));
        vistral::Search(finder);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
