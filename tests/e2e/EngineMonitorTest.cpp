// Monitor passes of the whole engine against fakehlds: a watch list read from
// its file, entries by host name, without a port and that do not resolve, and
// the Monitor grid made from the rows. The tests in this file own the
// addresses 127.32.0.0/16 and 127.0.0.1 at ports 27311 to 27319; each test
// has its own third number and port, so tests running side by side never share
// a socket.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "EngineHarness.h"
#include "scan/ServerGrid.h"
#include "scan/WatchListFile.h"

namespace vistral::e2e {
namespace {

// {B} stands for the test's third number, {P} for its port on 127.0.0.1.
constexpr std::string_view kServers = R"(
server 127.0.0.1:{P} goldsrc
name Home
map de_nuke

server 127.32.{B}.1 source
name Watched
map cs_italy
player 3 Carol

server 127.32.{B}.2 silent

# Watched without a port, and after that entry.
server 127.32.{B}.3 goldsrc
server 127.32.{B}.4 goldsrc
)";

// The file as the program writes it: CR LF after every entry.
constexpr std::string_view kWatchListFile =
    "localhost:{P}\r\n"
    "name.invalid:27015\r\n"
    "127.32.{B}.1:27015\r\n"
    "127.32.{B}.2:27015\r\n"
    "127.32.{B}.3\r\n"
    "127.32.{B}.4:27015\r\n";

struct Entry {
    std::string_view entry;
    std::string_view server;  // the fakehlds server it names; empty for none
    bool queried;
    std::string_view name;  // the grid's name cell; empty for "Time out"
    std::string_view map;
    std::string_view players;
};

const Entry kEntries[] = {
    {"localhost:{P}", "127.0.0.1:{P}", true, "Home", "de_nuke", "0 / 32"},
    {"name.invalid:27015", "", false, "", "", ""},  // passed over
    {"127.32.{B}.1:27015", "127.32.{B}.1:27015", true, "Watched", "cs_italy", "1 / 32"},
    {"127.32.{B}.2:27015", "127.32.{B}.2:27015", true, "", "", ""},  // silent
    {"127.32.{B}.3", "127.32.{B}.3:27015", false, "", "", ""},       // no port: the pass ends
    {"127.32.{B}.4:27015", "127.32.{B}.4:27015", false, "", "", ""},
};

// One test's block: its third number and its port.
struct Block {
    int third;
    int port;

    std::string operator()(std::string_view text) const {
        std::string out(text);
        for (const auto& [token, value] : {std::pair{"{B}", third}, std::pair{"{P}", port}}) {
            for (std::size_t at = out.find(token); at != std::string::npos; at = out.find(token)) {
                out.replace(at, 3, std::to_string(value));
            }
        }
        return out;
    }
};

std::vector<std::string> WatchList(const Block& block) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("engine-e2e-watch-" + std::to_string(getpid()));
    std::ofstream(path, std::ios::binary) << block(kWatchListFile);
    auto entries = LoadWatchList(path);
    std::filesystem::remove(path);
    return entries.value_or(std::vector<std::string>{});
}

TEST(EngineMonitor, TheWatchListIsQueriedUpToTheEntryWithoutAPort) {
    const Block block{1, 27311};
    FakeHlds fake(block(kServers));
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    const std::vector<std::string> watchList = WatchList(block);
    ASSERT_EQ(watchList.size(), std::size(kEntries));
    TestEngine engine;
    engine.Start();

    const ScanPassResult pass = engine.Pass({ScanMode::Monitor, {}, watchList});
    EXPECT_FALSE(pass.completed);  // ended at the entry without a port
    EXPECT_EQ(pass.sent, 2u * 3);  // localhost, 127.32.1.1 and the silent one

    for (const Entry& e : kEntries) {
        if (e.server.empty()) {
            continue;
        }
        const auto counts = SettledCounts(fake, block(e.server));
        ASSERT_TRUE(counts) << e.entry;
        const std::uint64_t queries = e.queried ? 1 : 0;
        EXPECT_EQ(counts->at("infostring"), queries) << e.entry;
        EXPECT_EQ(counts->at("engine_info"), queries) << e.entry;
        EXPECT_EQ(counts->at("received"), 2 * queries) << e.entry;
    }
}

TEST(EngineMonitor, TheGridShowsAnsweringServersAndTimeOutForTheOthers) {
    const Block block{2, 27312};
    FakeHlds fake(block(kServers));
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    const std::vector<std::string> watchList = WatchList(block);
    TestEngine engine;
    engine.Start();
    engine.Pass({ScanMode::Monitor, {}, watchList});
    ASSERT_TRUE(engine.Settle(2 + 1, 2)) << engine.found().Size() << " rows";

    const std::vector<std::string> shown = engine.found().TakeSorted();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(RowField(shown[0], Field::Address), block("127.0.0.1:{P}"));  // under its address
    const GridHeaders headers{"Address", "Game", "Name", "Map", "Players", "Ping"};
    const std::vector<GridRow> grid = MonitorGrid(watchList, shown, headers);
    ASSERT_EQ(grid.size(), 1 + std::size(kEntries));
    for (std::size_t i = 0; i < std::size(kEntries); ++i) {
        const Entry& e = kEntries[i];
        const GridRow& row = grid[i + 1];
        EXPECT_EQ(row[0], block(e.entry));  // the entry as the list holds it
        if (e.name.empty()) {
            EXPECT_EQ(row[5], kTimeOut) << e.entry;
            EXPECT_EQ(row[2], "") << e.entry;
            continue;
        }
        EXPECT_EQ(row[2], e.name) << e.entry;
        EXPECT_EQ(row[3], e.map) << e.entry;
        EXPECT_EQ(row[4], e.players) << e.entry;
        EXPECT_NE(row[5], kTimeOut) << e.entry;
        EXPECT_FALSE(row[5].empty()) << e.entry;
    }
}

}  // namespace
}  // namespace vistral::e2e
