// The scan cycle driving real passes: each pass runs on a thread of its own as
// in the program, its end is reported back on the test's thread, and the test
// plays the timer by calling Tick. The tests in this file own the addresses
// 127.38.0.0/16 and 127.39.0.0/16.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>
#include <thread>

#include "EngineHarness.h"
#include "query/StandardOrder.h"
#include "scan/ScanCycle.h"
#include "scan/ServerGrid.h"

namespace vistral::e2e {
namespace {

using namespace std::chrono_literals;

// Stands in for the program's side of the cycle. StartScanPass runs engine_.Pass on a thread and
// queues the result; the test takes it with WaitPassEnded and must then call the cycle's PassEnded
// itself, so the cycle is driven from the test's thread alone.
class ThreadedPasses : public CycleActions {
  public:
    ThreadedPasses(TestEngine& engine, ScanLists& lists) : engine_(engine), lists_(lists) {}
    ~ThreadedPasses() override = default;

    // The cycle's constructor takes this object, so the pointer back can only be set afterwards.
    // It must be set before the cycle's Start, because StartScanPass dereferences it unchecked.
    void Bind(const ScanCycle& cycle) { cycle_ = &cycle; }
    void SetRange(SweepRange range) { range_ = std::move(range); }

    void StartScanPass() override {
        // Mode, range and monitor list are gathered on the calling thread and captured by value,
        // so the pass's thread reads neither cycle_ nor range_, and a later SetRange affects only
        // the next pass.
        const ScanPassInputs inputs{cycle_->State().Mode(), range_, lists_.monitor.Snapshot()};
        // Assigning joins the previous pass, which has ended by now.
        pass_ = std::jthread([this, inputs](const std::stop_token& stop) {
            const ScanPassResult result = engine_.Pass(inputs, stop);
            // Taken only once the pass is over: holding it during the pass would block
            // WaitPassEnded's polling.
            const std::lock_guard lock(mutex_);
            ended_.push_back(result);
        });
    }
    // Only asks: the pass still runs to its return and queues a result, which the test has to
    // collect like any other. Before the first pass pass_ holds no thread and the request does
    // nothing.
    void StopScanPass() override { pass_.request_stop(); }
    void StartRefresh() override { ++refreshes_; }

    // The next pass to end, once it has.
    std::optional<ScanPassResult> WaitPassEnded() {
        // Locks afresh at each poll, so the pass's thread can get in between two polls to queue
        // its result.
        const auto ended = [&] {
            const std::lock_guard lock(mutex_);
            return !ended_.empty();
        };
        if (!WaitUntil(ended, 30s)) {
            return std::nullopt;
        }
        // The lock was released after the poll, but the result is still there, since only this
        // method removes any.
        const std::lock_guard lock(mutex_);
        const ScanPassResult result = ended_.front();
        ended_.pop_front();
        return result;
    }
    int refreshes() const { return refreshes_; }

  private:
    TestEngine& engine_;
    ScanLists& lists_;
    const ScanCycle* cycle_ = nullptr;
    SweepRange range_;
    int refreshes_ = 0;
    std::mutex mutex_;
    std::deque<ScanPassResult> ended_;
    // Declared last so that it is destroyed first: its destructor requests a stop and joins while
    // the mutex and the queue that the thread uses still exist.
    std::jthread pass_;
};

// A set drops duplicates, so the tests also compare the list's size to catch an address listed
// twice.
std::set<std::string> Addresses(const std::vector<std::string>& rows) {
    std::set<std::string> addresses;
    for (const std::string& row : rows) {
        addresses.insert(RowField(row, Field::Address));
    }
    return addresses;
}

bool Sorted(const std::vector<std::string>& rows) {
    return std::is_sorted(rows.begin(), rows.end(), [](const std::string& a, const std::string& b) {
        return StandardLess(a, b);
    });
}

TEST(EngineCycle, AfterATickTheShownListHoldsThePreviousPassRowsSorted) {
    FakeHlds stays(R"(
server 127.38.2.12 goldsrc
name Zulu
server 127.38.2.3 source
name Alpha
server 127.38.4.1 goldsrc
name Mike
server 127.38.4.11 source
name Bravo
)");
    // A process of its own, so that this one server can be stopped while the others go on
    // answering.
    FakeHlds leaves("server 127.38.2.7 source\nname Gone\n");
    ASSERT_TRUE(stays.ready()) << stays.Errors();
    ASSERT_TRUE(leaves.ready()) << leaves.Errors();
    const std::set<std::string> all{"127.38.2.12:27015", "127.38.2.3:27015", "127.38.2.7:27015",
                                    "127.38.4.1:27015", "127.38.4.11:27015"};
    std::set<std::string> staying = all;
    staying.erase("127.38.2.7:27015");

    ScanLists lists;
    // The engine writes its rows to the cycle's own found list, from which a tick fills the shown
    // one.
    TestEngine engine(QueryEngine::Echo::IfAllowed, nullptr, &lists.found);
    engine.Start();
    ThreadedPasses passes(engine, lists);
    passes.SetRange({"127", "38", "2", "4", "1", "12"});
    ScanCycle cycle(lists, passes, false, true);
    passes.Bind(cycle);
    // Two queries to each target: third numbers 2 and 4 (a sweep goes in steps of two, so 3 is
    // left out) times last numbers 1 to 12, 48 in all.
    constexpr std::size_t kSent = 2 * 2 * 12;
    std::size_t replies = 0;  // information replies so far

    cycle.Start();
    EXPECT_EQ(cycle.State().passStatus, kScanningStatus);
    EXPECT_FALSE(cycle.State().timerEnabled);
    auto pass = passes.WaitPassEnded();
    ASSERT_TRUE(pass);
    EXPECT_TRUE(pass->completed);
    EXPECT_EQ(pass->sent, kSent);
    cycle.PassEnded();
    EXPECT_TRUE(cycle.State().timerEnabled);
    EXPECT_EQ(cycle.State().passStatus, kIdleStatus);
    // Zulu and Mike answer twice, Alpha, Bravo and Gone once: 7 replies for 5 rows.
    replies += 2 * 2 + 3;  // GoldSrc answers both queries
    ASSERT_TRUE(engine.Settle(replies, all.size()));
    EXPECT_EQ(lists.shown.Size(), 0u);  // nothing shown before the first tick

    // Stopped before the next pass, so that pass finds it no more.
    leaves.Stop();
    cycle.Tick();
    EXPECT_TRUE(lists.shownReady);
    const std::vector<std::string> first = lists.shown.Snapshot();
    EXPECT_EQ(Addresses(first), all);
    EXPECT_EQ(first.size(), all.size());
    EXPECT_TRUE(Sorted(first));
    EXPECT_EQ(cycle.State().intervalMs, ScanCycle::kSecondStage);
    EXPECT_EQ(cycle.State().passStatus, kScanningStatus);  // the tick started the next pass
    EXPECT_EQ(passes.refreshes(), 1);

    pass = passes.WaitPassEnded();
    ASSERT_TRUE(pass);
    EXPECT_TRUE(pass->completed);
    EXPECT_EQ(pass->sent, kSent);
    cycle.PassEnded();
    // Without Gone there are 6 more, 13 in total: replies add up over the passes, while the rows
    // awaited are the second pass's 4 alone.
    replies += 2 * 2 + 2;
    ASSERT_TRUE(engine.Settle(replies, staying.size()));
    cycle.Tick();
    const std::vector<std::string> second = lists.shown.Snapshot();
    EXPECT_EQ(Addresses(second), staying);
    EXPECT_EQ(second.size(), staying.size());
    EXPECT_TRUE(Sorted(second));
    EXPECT_EQ(cycle.State().intervalMs, ScanCycle::kRestingStage);

    // The third pass ends at the resting stage: the timer stays off.
    pass = passes.WaitPassEnded();
    ASSERT_TRUE(pass);
    cycle.PassEnded();
    EXPECT_FALSE(cycle.State().timerEnabled);
    EXPECT_EQ(cycle.State().passStatus, kIdleStatus);
}

TEST(EngineCycle, APageChangeStopsTheRunningPassAndTheMonitorPassFollows) {
    FakeHlds fake("server 127.38.9.1:27020 source\nname Watched\nmap cs_assault\n");
    ASSERT_TRUE(fake.ready()) << fake.Errors();

    ScanLists lists;
    lists.monitor.Assign({"127.38.9.1:27020"});
    TestEngine engine(QueryEngine::Echo::IfAllowed, nullptr, &lists.found);
    engine.Start();
    ThreadedPasses passes(engine, lists);
    // Nothing listens on these addresses.
    passes.SetRange({"127", "39", "0", "254", "1", "254"});
    ScanCycle cycle(lists, passes, false, true);
    passes.Bind(cycle);

    cycle.Start();
    // The whole range would take 2 * 128 * 254 = 65,024 datagrams, so at 200 the pass is well
    // under way and the stop meets it in the middle.
    ASSERT_TRUE(WaitUntil([&] { return engine.engine().Udp().SentCount() >= 200; }, 30s));
    cycle.PageChanging();
    auto pass = passes.WaitPassEnded();
    ASSERT_TRUE(pass);
    EXPECT_FALSE(pass->completed);
    EXPECT_LT(pass->sent, 2u * 128 * 254);
    cycle.PassEnded();

    cycle.PageChanged(Page::Monitor);
    EXPECT_EQ(cycle.State().Mode(), ScanMode::Monitor);
    pass = passes.WaitPassEnded();
    ASSERT_TRUE(pass);
    EXPECT_TRUE(pass->completed);
    // One watched address, two queries: the count also shows that the sweep's range was not used.
    EXPECT_EQ(pass->sent, 2u);
    cycle.PassEnded();
    // A Source server answers one of the two queries, hence one reply and one row.
    ASSERT_TRUE(engine.Settle(1, 1));
    cycle.Tick();

    const GridHeaders headers{"Address", "Game", "Name", "Map", "Players", "Ping"};
    const auto grid = MonitorGrid(lists.monitor.Snapshot(), lists.shown.Snapshot(), headers);
    // The headers take row 0, so the one watched server is row 1.
    ASSERT_EQ(grid.size(), 2u);
    EXPECT_EQ(grid[1][0], "127.38.9.1:27020");
    EXPECT_EQ(grid[1][2], "Watched");
    EXPECT_EQ(grid[1][3], "cs_assault");
    EXPECT_NE(grid[1][5], kTimeOut);
}

}  // namespace
}  // namespace vistral::e2e
