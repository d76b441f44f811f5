// The real ScanSession against fakehlds on loopback: its passes run on its own
// worker, their end comes back on the test's thread through the hooks, and the
// test plays the timer by calling Tick. The tests in this file own the
// addresses 127.51.0.0/16 and 127.52.0.0/16.

#include "app/ScanSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "../e2e/FakeHlds.h"
#include "../e2e/LossyServer.h"
#include "WindowTestSupport.h"
#include "query/ServerRow.h"
#include "ui/GridSortFilter.h"

namespace vistral::app {
namespace {

using namespace std::chrono_literals;
using e2e::FakeHlds;
using test::WaitUntil;

// A session whose hooks count what comes back and keep the last grid.
struct SessionRig {
    int cycleChanges = 0;
    std::vector<std::pair<Page, std::vector<GridRow>>> grids;
    std::vector<ui::PreparedRows> prepared;  // with each of grids
    std::vector<DetailsReply> details;
    ScanSession session{
        QueryEngine::Echo::Never,
        ScanSession::Hooks{
            .headers =
                [] { return GridHeaders{"Address", "Game", "Name", "Map", "Players", "Ping"}; },
            .gridReady =
                [this](Page page, std::vector<GridRow> grid, ui::PreparedRows rows) {
                    grids.emplace_back(page, grid);
                    prepared.push_back(rows);
                },
            .cycleChanged = [this] { ++cycleChanges; },
            .detailsReceived = [this](DetailsReply reply) { details.push_back(reply); },
            .broadcastFailure = [](const std::string&) {},
            .gridSort =
                [](Page page) {
                    return ui::GridSort{page == Page::Scanner ? ColumnIndex(GridColumn::Ping) : -1};
                },
        }};

    // Runs the window thread until the pass running now has ended.
    bool WaitPassEnded(int changesBefore) {
        WaitUntil([&] { return cycleChanges > changesBefore; }, 30s);
        return cycleChanges > changesBefore;
    }
    bool Found(const std::string& address) {
        for (const std::string& row : session.Lists().found.Snapshot()) {
            if (RowKey(row) == address) {
                return true;
            }
        }
        return false;
    }
};

TEST(ScanSession, ASweepPassEndsOnTheWindowThreadAndTheTickShowsItsRows) {
    FakeHlds fake("server 127.51.2.5 source\nname Alpha\nmap de_dust2\n");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    SessionRig rig;
    rig.session.SetSweepRange({"127", "51", "2", "2", "1", "9"});
    rig.session.StartCycle(false, true);
    EXPECT_EQ(rig.session.State().passStatus, kScanningStatus);
    ASSERT_TRUE(rig.WaitPassEnded(0));
    EXPECT_EQ(rig.session.State().passStatus, kIdleStatus);
    EXPECT_TRUE(rig.session.State().timerEnabled);
    EXPECT_EQ(rig.session.Engine().Udp().SentCount(), 2u * 9);  // both queries to each address
    ASSERT_TRUE(WaitUntil([&] { return rig.Found("127.51.2.5:27015"); }, 10s) < 10s);

    // The tick takes the snapshot and the refresh hands the grid over.
    rig.session.Cycle().Tick();
    WaitUntil([&] { return !rig.grids.empty(); }, 10s);
    ASSERT_EQ(rig.grids.size(), 1u);
    EXPECT_EQ(rig.grids[0].first, Page::Scanner);
    const std::vector<GridRow>& grid = rig.grids[0].second;
    ASSERT_EQ(grid.size(), 2u);  // the header row and the one server
    EXPECT_EQ(grid[1][0], "127.51.2.5:27015");
    EXPECT_EQ(grid[1][2], "Alpha");
    EXPECT_EQ(grid[1][3], "de_dust2");
    // With the keys of the sort the window had as the refresh started, and
    // the texts its filter searches.
    const ui::PreparedRows& prepared = rig.prepared[0];
    EXPECT_EQ(prepared.sort, ui::GridSort{ColumnIndex(GridColumn::Ping)});
    EXPECT_EQ(prepared.sortKeys, ui::SortKeys(grid, prepared.sort));
    EXPECT_EQ(prepared.order, ui::RowsInOrder(prepared.sortKeys, false));
    EXPECT_EQ(prepared.searchTexts, std::vector<QString>{ui::SearchText(grid[1])});
}

// A page change stops the running pass through its own stop source; the pass
// the new page starts has a new one, so it still sends.
TEST(ScanSession, AfterAPageChangeTheNextPassStillSends) {
    FakeHlds fake("server 127.51.9.1:27020 source\nname Watched\n");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    SessionRig rig;
    rig.session.Lists().monitor.Assign({"127.51.9.1:27020"});
    // Nothing listens on these addresses: the sweep is long enough to be cut short.
    rig.session.SetSweepRange({"127", "52", "0", "254", "1", "254"});
    rig.session.StartCycle(false, true);
    QueryEngine& engine = rig.session.Engine();
    ASSERT_TRUE(WaitUntil([&] { return engine.Udp().SentCount() >= 200; }, 30s) < 30s);

    rig.session.Cycle().PageChanging();
    ASSERT_TRUE(rig.WaitPassEnded(0));
    const std::size_t cut = engine.Udp().SentCount();
    EXPECT_LT(cut, 2u * 128 * 254);

    rig.session.Cycle().PageChanged(Page::Monitor);
    ASSERT_TRUE(rig.WaitPassEnded(1));
    EXPECT_EQ(engine.Udp().SentCount(), cut + 2);  // the watched server's two queries
    EXPECT_TRUE(WaitUntil([&] { return rig.Found("127.51.9.1:27020"); }, 10s) < 10s);
    EXPECT_TRUE(rig.Found("127.51.9.1:27020"));
}

// A split players reply that lost a part reaches the window thread with what
// came of it, marked as not whole, and from the server asked.
TEST(ScanSession, APlayersReplyThatLostAPartIsHandedOverAsPartial) {
    e2e::LossyServer server("127.52.9.1");
    ASSERT_TRUE(server.bound());
    SessionRig rig;
    const Endpoint lossy{inet_addr("127.52.9.1"), 27015};
    rig.session.RequestDetails(lossy);
    WaitUntil([&] { return !rig.details.empty(); }, 10s);
    ASSERT_EQ(rig.details.size(), 1u);
    const DetailsReply& reply = rig.details.front();
    EXPECT_TRUE(reply.partial);
    EXPECT_EQ(reply.server, lossy);
    ASSERT_TRUE(reply.players);
    EXPECT_GT(reply.players->size(), 0u);
    EXPECT_LT(reply.players->size(), 40u);
    rig.session.Stop();
}

// After Stop nothing more comes back, even for a pass that was running.
TEST(ScanSession, AfterStopNoHookRuns) {
    SessionRig rig;
    rig.session.SetSweepRange({"127", "52", "0", "254", "1", "254"});
    rig.session.StartCycle(false, true);
    QueryEngine& engine = rig.session.Engine();
    ASSERT_TRUE(WaitUntil([&] { return engine.Udp().SentCount() >= 200; }, 30s) < 30s);
    rig.session.Stop();
    WaitUntil([] { return false; }, 300ms);
    EXPECT_EQ(rig.cycleChanges, 0);
    EXPECT_EQ(rig.session.State().passStatus, kScanningStatus);
}

}  // namespace
}  // namespace vistral::app
