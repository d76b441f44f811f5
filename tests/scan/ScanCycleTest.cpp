#include "scan/ScanCycle.h"

#include <gtest/gtest.h>

#include <vector>

#include "query/ServerRow.h"

namespace vistral {
namespace {

// Records what the cycle asks for; the test plays the timer and the passes.
struct RecordedActions : CycleActions {
    int passes = 0;
    int stops = 0;
    int refreshes = 0;
    void StartScanPass() override { ++passes; }
    void StopScanPass() override { ++stops; }
    void StartRefresh() override { ++refreshes; }
};

// A fake clock driving the timer as the window's timer would: a tick falls
// `interval` after the timer was (re)enabled.
struct Harness {
    ScanLists lists;
    RecordedActions actions;
    ScanCycle cycle;
    int now = 0;
    std::vector<int> tickTimes;

    explicit Harness(bool autoScan) : cycle(lists, actions, autoScan, true) {}

    // Runs the passes (each ends `passMs` after it starts) and the timer until `until`.
    void Run(int until, int passMs = 100) {
        for (; now <= until; ++now) {
            if (passRunning && now == passEnds) {
                passRunning = false;
                cycle.PassEnded();
            }
            if (!cycle.State().timerEnabled) {
                enabledAt = -1;
            } else if (enabledAt < 0) {
                enabledAt = now;
            } else if (now - enabledAt >= cycle.State().intervalMs) {
                tickTimes.push_back(now);
                enabledAt = -1;
                cycle.Tick();
            }
            if (actions.passes > seenPasses) {
                seenPasses = actions.passes;
                passRunning = true;
                passEnds = now + passMs;
            }
        }
    }

    int seenPasses = 0;
    bool passRunning = false;
    int passEnds = -1;
    int enabledAt = -1;
};

TEST(ScanCycle, WithAutomaticScanningOffThreePassesRunAndTheCycleRests) {
    Harness h(false);
    h.cycle.Start();
    h.Run(60000);
    EXPECT_EQ(h.actions.passes, 3);  // creation, first tick, second tick
    EXPECT_EQ(h.tickTimes.size(), 2u);
    EXPECT_EQ(h.tickTimes[0], 100 + 500);  // 500 ms after the first pass ends
    EXPECT_EQ(h.tickTimes[1], 600 + 100 + 2000);
    EXPECT_EQ(h.cycle.State().intervalMs, 5000);
    EXPECT_FALSE(h.cycle.State().timerEnabled);
    EXPECT_EQ(h.cycle.State().passStatus, kIdleStatus);

    // Refresh runs a tick at once: the third pass's rows show, a fourth pass starts.
    StoreServerRow(h.lists.found, "127.0.0.2:27015");
    h.cycle.RefreshClicked();
    EXPECT_FALSE(h.cycle.State().refreshEnabled);
    EXPECT_EQ(h.lists.shown.Size(), 1u);
    EXPECT_EQ(h.lists.found.Size(), 0u);
    h.Run(h.now + 10000);
    EXPECT_EQ(h.actions.passes, 4);
    EXPECT_TRUE(h.cycle.State().refreshEnabled);
}

TEST(ScanCycle, WithAutomaticScanningOnATickFollowsEachPassBy5000Ms) {
    Harness h(true);
    h.cycle.Start();
    h.Run(30000);
    ASSERT_GE(h.tickTimes.size(), 5u);
    for (std::size_t i = 3; i < h.tickTimes.size(); ++i) {
        EXPECT_EQ(h.tickTimes[i] - h.tickTimes[i - 1], 100 + 5000);
    }
    EXPECT_EQ(h.actions.refreshes, static_cast<int>(h.tickTimes.size()));
}

TEST(ScanCycle, TickTakesTheSortedSnapshotAndEmptiesTheFoundList) {
    Harness h(false);
    StoreServerRow(h.lists.found, "127.0.0.4:27015");
    StoreServerRow(h.lists.found, "127.0.0.10:27015");
    h.cycle.Tick();
    EXPECT_TRUE(h.lists.shownReady);
    EXPECT_EQ(h.lists.shown.Snapshot(),
              (std::vector<std::string>{"127.0.0.10:27015", "127.0.0.4:27015"}));
    EXPECT_EQ(h.lists.found.Size(), 0u);
    EXPECT_EQ(h.cycle.State().intervalMs, 2000);
    EXPECT_FALSE(h.cycle.State().timerEnabled);
    EXPECT_EQ(h.cycle.State().passStatus, kScanningStatus);
}

// A watch-list change or the range dialog's close, once the cycle has slowed
// to its 2 s or resting stage, brings the next tick back to 500 ms after the
// timer runs again, and the stages start over.
TEST(ScanCycle, AChangeAtALaterStageBringsTheNextTickBackTo500Ms) {
    enum class Change { WatchList, RangeDialog };
    struct Case {
        const char* what;
        bool autoScan;
        int reachedAt;  // the cycle has reached `stage` by then
        int stage;
        Change change;
        int nextTick;
    };
    // Without automatic scanning: ticks at 600 and 2700, the timer running
    // again from 700 at 2 s, then resting. With it: at 5 s from 2800.
    const Case cases[] = {
        {"watch list at 2 s", false, 800, 2000, Change::WatchList, 700 + 500},
        {"watch list at 5 s", true, 3000, 5000, Change::WatchList, 2800 + 500},
        {"range dialog at 2 s", false, 800, 2000, Change::RangeDialog, 1101 + 500},
        {"range dialog at 5 s", true, 3000, 5000, Change::RangeDialog, 3301 + 500},
        {"range dialog resting", false, 10000, 5000, Change::RangeDialog, 10301 + 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h(c.autoScan);
        h.cycle.Start();
        h.Run(c.reachedAt);
        ASSERT_EQ(h.cycle.State().intervalMs, c.stage);
        const std::size_t ticks = h.tickTimes.size();
        if (c.change == Change::WatchList) {
            h.cycle.WatchListChanged();
        } else {
            h.cycle.RangeDialogOpened();
            h.Run(h.now + 299);  // the dialog stays open 300 ms
            h.cycle.RangeDialogClosed();
        }
        h.Run(c.nextTick + 10);
        ASSERT_GT(h.tickTimes.size(), ticks) << "no tick after the change";
        EXPECT_EQ(h.tickTimes[ticks], c.nextTick);
        EXPECT_EQ(h.cycle.State().intervalMs, 2000);
    }
}

TEST(ScanCycle, MenuAndPageHandlers) {
    Harness h(false);
    h.cycle.Tick();
    h.cycle.Tick();
    ASSERT_EQ(h.cycle.State().intervalMs, 5000);

    h.cycle.SetSweepMode(false);
    EXPECT_FALSE(h.cycle.State().sweepMode);
    EXPECT_EQ(h.cycle.State().Mode(), ScanMode::Broadcast);
    EXPECT_EQ(h.cycle.State().intervalMs, 500);
    EXPECT_FALSE(h.cycle.State().timerEnabled);  // an interval change enables nothing

    h.cycle.SetSweepMode(true);
    EXPECT_EQ(h.cycle.State().Mode(), ScanMode::Sweep);

    h.cycle.SetAutoScan(true);
    EXPECT_TRUE(h.cycle.State().autoScan);
    EXPECT_TRUE(h.cycle.State().timerEnabled);
    h.cycle.SetAutoScan(false);
    EXPECT_FALSE(h.cycle.State().autoScan);
    EXPECT_TRUE(h.cycle.State().timerEnabled);  // left as it was

    h.cycle.RangeDialogOpened();
    EXPECT_FALSE(h.cycle.State().timerEnabled);
    h.cycle.RangeDialogClosed();
    EXPECT_TRUE(h.cycle.State().timerEnabled);
    EXPECT_EQ(h.cycle.State().intervalMs, 500);

    StoreServerRow(h.lists.found, "127.0.0.2:27015");
    h.lists.shown.Add("127.0.0.3:27015");
    const int passes = h.actions.passes;
    h.cycle.PageChanging();
    EXPECT_EQ(h.actions.stops, 1);
    h.cycle.PageChanged(Page::Monitor);
    EXPECT_EQ(h.lists.found.Size(), 0u);
    EXPECT_EQ(h.lists.shown.Size(), 0u);
    EXPECT_EQ(h.actions.passes, passes + 1);
    EXPECT_EQ(h.cycle.State().Mode(), ScanMode::Monitor);
    EXPECT_TRUE(h.cycle.State().FileItemsEnabled());
}

}  // namespace
}  // namespace vistral
