// The watch that runs while the window sits in the tray, through the real
// ScanSession against fakehlds on loopback: only the watched servers are
// asked, at every round, and their rows reach the watch; with nothing watched
// nothing is sent. The tests in this file own the addresses 127.55.0.0/16, each
// test a subnet of its own.

#include "app/TrayWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../e2e/FakeHlds.h"
#include "WindowTestSupport.h"
#include "app/ScanSession.h"

namespace vistral::app {
namespace {

using namespace std::chrono_literals;
using e2e::FakeHlds;
using e2e::StatsCount;
using test::WaitUntil;

constexpr int kRoundMs = 200;
constexpr const char* kWatched = "127.55.0.5:27015";
constexpr const char* kOther = "127.55.0.6:27015";

std::string Servers(int watchedPlayers, const std::string& net = "127.55.0.") {
    return "server " + net + "5 source\nname Watched\nplayers " + std::to_string(watchedPlayers) +
           "\nmax 2\nserver " + net + "6 source\nname Other\nplayers 2\nmax 2\n";
}

struct Rig {
    ScanSession session{
        QueryEngine::Echo::Never,
        ScanSession::Hooks{
            .headers =
                [] { return GridHeaders{"Address", "Game", "Name", "Map", "Players", "Ping"}; },
            .gridReady = [](Page, std::vector<GridRow>, ui::PreparedRows) {},
            .cycleChanged = [] {},
            .detailsReceived = [](DetailsReply) {},
            .broadcastFailure = [](const std::string&) {},
        }};
    std::vector<std::string> watched;
    bool resting = true;
    std::vector<std::vector<GridRow>> rounds;
    TrayWatch watch{
        session,
        {.servers = [this] { return watched; },
         .cycleResting = [this] { return resting; },
         .refreshed = [this](const std::vector<GridRow>& rows) { rounds.push_back(rows); }},
        nullptr,
        kRoundMs,
        kRoundMs / 2};

    // The players cell of `address` in the last round that had its row.
    std::string LastPlayers(const std::string& address) const {
        for (auto round = rounds.rbegin(); round != rounds.rend(); ++round) {
            for (const GridRow& row : *round) {
                if (Cell(row, GridColumn::Address) == address) {
                    return Cell(row, GridColumn::Players);
                }
            }
        }
        return {};
    }
};

std::uint64_t Received(const FakeHlds& fake, const char* address, std::uint64_t atLeast) {
    return StatsCount(fake.WaitForStats(atLeast), address, "received").value_or(0);
}

TEST(TrayWatch, AsksOnlyTheWatchedServersAtEveryRoundAndHandsOverTheirRows) {
    auto fake = std::make_unique<FakeHlds>(Servers(2));
    ASSERT_TRUE(fake->ready()) << fake->Errors();
    Rig rig;
    rig.watched = {kWatched};
    rig.watch.SetInTray(true);
    EXPECT_TRUE(rig.watch.Running());
    ASSERT_TRUE(WaitUntil([&] { return rig.rounds.size() >= 3; }, 20s) < 20s);
    EXPECT_EQ(rig.LastPlayers(kWatched), "2 / 2");
    for (const std::vector<GridRow>& round : rig.rounds) {
        ASSERT_EQ(round.size(), 2u);  // the header and the watched server's row
        EXPECT_EQ(Cell(round[1], GridColumn::Address), kWatched);
    }
    // Both info queries at every round, each read half a round later.
    const std::uint64_t asked = Received(*fake, kWatched, 2 * rig.rounds.size());
    EXPECT_GE(asked, 2 * rig.rounds.size());
    EXPECT_EQ(Received(*fake, kOther, 0), 0u);

    // The watched server frees a slot: the next rounds show it.
    fake.reset();
    fake = std::make_unique<FakeHlds>(Servers(1));
    ASSERT_TRUE(fake->ready()) << fake->Errors();
    ASSERT_TRUE(WaitUntil([&] { return rig.LastPlayers(kWatched) == "1 / 2"; }, 20s) < 20s);
    EXPECT_EQ(Received(*fake, kOther, 0), 0u);

    // Back from the tray: no more rounds and nothing more sent.
    rig.watch.SetInTray(false);
    EXPECT_FALSE(rig.watch.Running());
    const std::size_t sent = rig.session.Engine().Udp().SentCount();
    const std::size_t rounds = rig.rounds.size();
    WaitUntil([] { return false; }, std::chrono::milliseconds(3 * kRoundMs));
    EXPECT_EQ(rig.session.Engine().Udp().SentCount(), sent);
    EXPECT_EQ(rig.rounds.size(), rounds);
    rig.session.Stop();
}

// The tray's rule stands where nothing is watched, and the cycle's own
// refreshes feed the watch while it still runs in the tray.
TEST(TrayWatch, SendsNothingWithNothingWatchedOrWhileTheCycleRuns) {
    FakeHlds fake(Servers(2, "127.55.1."));
    const char* watched = "127.55.1.5:27015";
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    struct Case {
        const char* name;
        std::vector<std::string> watched;
        bool resting;
    };
    for (const Case& c :
         {Case{"nothing watched", {}, true}, Case{"the cycle still runs", {watched}, false}}) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.watched = c.watched;
        rig.resting = c.resting;
        rig.watch.SetInTray(true);
        WaitUntil([] { return false; }, std::chrono::milliseconds(4 * kRoundMs));
        EXPECT_EQ(rig.session.Engine().Udp().SentCount(), 0u);
        EXPECT_EQ(Received(fake, watched, 0), 0u);
        EXPECT_TRUE(rig.rounds.empty());
        rig.session.Stop();
    }
}

}  // namespace
}  // namespace vistral::app
