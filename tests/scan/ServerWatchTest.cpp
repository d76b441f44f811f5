/*
 * Checks the watches that tell the user about a change on a server. A slot watch waits for a free
 * place and an answer watch for the server to start or stop answering; one address can have both.
 * Every refresh passes its rows to Refreshed, which returns the news and ends the watch behind
 * each item, so a change is told once until the server is watched again. The outcome depends on
 * earlier refreshes, so the tables play theirs in order against one ServerWatch.
 */
#include "scan/ServerWatch.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vistral {
namespace {

constexpr const char* kWatched = "127.0.0.2:27015";
constexpr const char* kOther = "127.0.0.3:27015";

// The name is derived from the address, so a test can tell that a report carries the matching row.
GridRow Row(const std::string& address, const std::string& players) {
    GridRow row;
    Cell(row, GridColumn::Address) = address;
    Cell(row, GridColumn::Players) = players;
    Cell(row, GridColumn::Name) = "name of " + address;
    return row;
}

TEST(HasFreeSlot, OnlyACountBelowItsMaximum) {
    // Both numbers must be readable and are compared as numbers: as text, "2" would sort after
    // "100" and "100" before "20". A server with 0 / 0 has no slot to offer.
    const std::pair<const char*, bool> cases[] = {
        {"15 / 16", true}, {"0 / 16", true},    {"16 / 16", false}, {"17 / 16", false},
        {"0 / 0", false},  {"9 / 10", true},    {"10 / 9", false},  {"Time out", false},
        {"", false},       {" / 16", false},    {"x / 16", false},  {"15/16", true},
        {"2 / 100", true}, {"100 / 20", false},
    };
    for (const auto& [players, free] : cases) {
        EXPECT_EQ(HasFreeSlot(players), free) << players;
    }
}

// One step of a watch's life: an action, then what the refresh (if any) reports.
struct Step {
    // A step with only a kind uses the defaults below, and a Refresh that leaves out `freed` must
    // report nothing.
    enum Kind { Watch, WatchAndJoin, Unwatch, Refresh } kind;
    std::vector<GridRow> rows = {};       // for Refresh
    std::vector<std::string> freed = {};  // addresses reported by this refresh
    bool joinAtOnce = false;              // what the reports say of the join
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    // False once a report or an Unwatch has ended the slot watch.
    bool watchedAtEnd;
};

TEST(ServerWatch, ReportsAWatchedServerOnceWhenASlotFrees) {
    using S = Step;
    // In the first case 16 / 16 gives nothing and 15 / 16 gives the report that ends the watch, so
    // the later change from full to 15 / 16 is silent. A watch need not see the server full first:
    // room in the first row it gets is enough, as in the case with the same row twice. Absence and
    // "Time out" count as no room, and the watch waits on.
    const Case cases[] = {
        {"full, then free: reported once",
         {{S::Watch},
          {S::Refresh, {Row(kWatched, "16 / 16")}},
          {S::Refresh, {Row(kWatched, "15 / 16")}, {kWatched}},
          {S::Refresh, {Row(kWatched, "14 / 16")}},
          {S::Refresh, {Row(kWatched, "16 / 16")}},
          {S::Refresh, {Row(kWatched, "15 / 16")}}},
         false},
        {"still full: nothing",
         {{S::Watch},
          {S::Refresh, {Row(kWatched, "16 / 16")}},
          {S::Refresh, {Row(kOther, "3 / 16"), Row(kWatched, "16 / 16")}}},
         true},
        {"gone, timed out, then back with room",
         {{S::Watch},
          {S::Refresh, {Row(kOther, "1 / 8")}},
          {S::Refresh, {}},
          {S::Refresh, {Row(kWatched, "Time out")}},
          {S::Refresh, {Row(kWatched, "7 / 8")}, {kWatched}}},
         false},
        {"untick before the slot frees: nothing",
         {{S::Watch},
          {S::Refresh, {Row(kWatched, "16 / 16")}},
          {S::Unwatch},
          {S::Refresh, {Row(kWatched, "15 / 16")}}},
         false},
        {"join at once travels with the report",
         {{S::WatchAndJoin},
          {S::Refresh, {Row(kWatched, "8 / 8")}},
          {S::Refresh, {Row(kWatched, "7 / 8")}, {kWatched}, true}},
         false},
        {"the same server in both grids' rows: one report",
         {{S::Watch}, {S::Refresh, {Row(kWatched, "1 / 8"), Row(kWatched, "1 / 8")}, {kWatched}}},
         false},
        {"the header row and other servers with room are not reported",
         {{S::Watch},
          {S::Refresh, {Row("IP Addr:Port", "Players"), Row(kOther, "1 / 8")}},
          {S::Refresh, {Row(kOther, "0 / 8"), Row(kWatched, "8 / 8")}}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so no watch carries over; the steps within a case share it.
        ServerWatch watch;
        for (const Step& step : c.steps) {
            switch (step.kind) {
                case Step::Watch:
                    watch.Watch(kWatched);
                    break;
                case Step::WatchAndJoin:
                    watch.Watch(kWatched, true);
                    EXPECT_TRUE(watch.JoinsAtOnce(kWatched));
                    break;
                case Step::Unwatch:
                    watch.Unwatch(kWatched);
                    break;
                case Step::Refresh: {
                    // All reported addresses are gathered and compared as a list, so a missing,
                    // extra or repeated report fails the step.
                    std::vector<std::string> freed;
                    for (const ServerWatch::News& f : watch.Refreshed(step.rows)) {
                        EXPECT_EQ(f.change, ServerChange::SlotFreed);
                        freed.push_back(Cell(f.row, GridColumn::Address));
                        EXPECT_EQ(Cell(f.row, GridColumn::Name), "name of " + freed.back());
                        EXPECT_EQ(f.joinAtOnce, step.joinAtOnce);
                    }
                    EXPECT_EQ(freed, step.freed);
                    break;
                }
            }
        }
        EXPECT_EQ(watch.Watched(kWatched), c.watchedAtEnd);
        // The other server is never watched, and its appearance in refreshes must not start a
        // watch.
        EXPECT_FALSE(watch.Watched(kOther));
    }
}

// The time out stands in the ping cell and the players cell stays empty, as in the monitor grid.
GridRow TimedOut(const std::string& address) {
    GridRow row;
    Cell(row, GridColumn::Address) = address;
    Cell(row, GridColumn::Ping) = std::string(kTimeOut);
    return row;
}

// Besides a ping, the row has 3 / 16 players, so it also satisfies a slot watch on the same
// address.
GridRow Answering(const std::string& address) {
    GridRow row = Row(address, "3 / 16");
    Cell(row, GridColumn::Ping) = "12";
    return row;
}

// A server watched for answering: told once, when its rows change from the
// state it was watched in, and only then.
TEST(ServerWatch, ToldOnceWhenAServerComesUpOrGoesAway) {
    struct AnswerCase {
        const char* name;
        bool answeringWhenWatched;
        std::vector<std::vector<GridRow>> refreshes;
        // Refreshes are numbered from 0, so {2, CameUp} means the third one brings the news.
        std::vector<std::pair<std::size_t, ServerChange>> told;  // refresh, change
    };
    // News comes from a difference to the state given at the start. The LAN server is watched as
    // not answering: refreshes 0 and 1 agree with that, 2 differs and ends the watch, and the time
    // out in 3 is no longer told. Only a row with a time out counts as going away; a server absent
    // from the rows is left undecided.
    const AnswerCase cases[] = {
        {"a LAN server being started",
         false,
         {{TimedOut(kWatched)}, {TimedOut(kWatched)}, {Answering(kWatched)}, {TimedOut(kWatched)}},
         {{2, ServerChange::CameUp}}},
        {"an answering server stops",
         true,
         {{Answering(kWatched)}, {TimedOut(kWatched)}, {Answering(kWatched)}},
         {{1, ServerChange::WentAway}}},
        {"missing from a refresh is no change",
         true,
         {{}, {Answering(kOther)}, {TimedOut(kOther)}},
         {}},
        {"other servers' changes are not told",
         false,
         {{Answering(kOther)}, {TimedOut(kWatched), Answering(kOther)}},
         {}},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        ServerWatch watch;
        watch.WatchAnswers(kWatched, c.answeringWhenWatched);
        std::vector<std::pair<std::size_t, ServerChange>> told;
        for (std::size_t i = 0; i < c.refreshes.size(); ++i) {
            for (const ServerWatch::News& news : watch.Refreshed(c.refreshes[i])) {
                EXPECT_EQ(Cell(news.row, GridColumn::Address), kWatched);
                EXPECT_FALSE(news.joinAtOnce);
                told.emplace_back(i, news.change);
            }
        }
        EXPECT_EQ(told, c.told);
        // The watch outlives the refreshes exactly when nothing was told.
        EXPECT_EQ(watch.WatchesAnswers(kWatched), c.told.empty());
    }
}

// With bots counted apart, a full server whose bots hold slots has room.
TEST(ServerWatch, ASlotABotHoldsIsFreeOnlyWithBotsApart) {
    for (const bool apart : {false, true}) {
        SCOPED_TRACE(apart);
        ServerWatch watch;
        watch.SetBotsApart(apart);
        watch.Watch(kWatched);
        GridRow full = Row(kWatched, "16 / 16");
        Cell(full, GridColumn::Password) = "0";
        Cell(full, GridColumn::Bots) = "2";
        // With bots apart, 16 players less 2 bots leaves 14 of 16 slots taken, so there is room;
        // otherwise the server counts as full.
        EXPECT_EQ(watch.Refreshed({full}).size(), apart ? 1u : 0u);
        Cell(full, GridColumn::Bots) = "0";
        // Where bots are apart, the report above ended the watch, so it must be set again; without
        // this the empty result below would prove nothing. With no bots, 16 of 16 is full under
        // either setting.
        watch.Watch(kWatched);
        EXPECT_TRUE(watch.Refreshed({full}).empty());
    }
}

TEST(ServerWatch, ListsEachWatchedServerOnceAndEndsTheWatchesOnTheirOwn) {
    ServerWatch watch;
    EXPECT_TRUE(watch.Addresses().empty());
    watch.Watch(kOther);
    watch.Watch(kWatched, true);
    // Watched as already answering, so the answering row below is no change for this watch and
    // only the slot watch has news.
    watch.WatchAnswers(kWatched, true);
    // The server with two watches is listed once, and the list does not follow the order of
    // watching: kOther was watched first but comes second.
    EXPECT_EQ(watch.Addresses(), (std::vector<std::string>{kWatched, kOther}));
    // The slot watch of kWatched ends with its news; its answer watch goes on.
    ASSERT_EQ(watch.Refreshed({Answering(kWatched)}).size(), 1u);
    EXPECT_FALSE(watch.Watched(kWatched));
    EXPECT_TRUE(watch.WatchesAnswers(kWatched));
    // An address leaves the list only when its last watch has ended, here by ending the two that
    // remain.
    watch.UnwatchAnswers(kWatched);
    watch.Unwatch(kOther);
    EXPECT_TRUE(watch.Addresses().empty());
}

}  // namespace
}  // namespace vistral
