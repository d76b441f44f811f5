/*
 * Checks the history of player counts and pings kept for each server address. Record takes a whole
 * refreshed grid with its time, and Of gives back one address's points as they stand at a given
 * moment. Refreshes within one stretch of thirty seconds merge into a single point, and points
 * drop out after an hour. Time is always passed in, so the tests cover hours without waiting.
 */
#include "scan/ServerHistory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vistral {
namespace {

using std::chrono::seconds;
using Time = ServerHistory::Clock::time_point;

constexpr const char* kA = "127.0.0.2:27015";
constexpr const char* kB = "127.0.0.3:27015";

// A moment `s` seconds after an arbitrary start.
Time At(long long s) {
    // 1000 hours is a whole number of thirty-second stretches, so second 0 starts a stretch and
    // second s lies in stretch s / 30: 25 in stretch 0, 30 in stretch 1, 65 in stretch 2.
    return Time{} + std::chrono::hours(1000) + seconds(s);
}

GridRow Row(const std::string& address, const std::string& players, const std::string& ping) {
    GridRow row;
    Cell(row, GridColumn::Address) = address;
    Cell(row, GridColumn::Players) = players;
    Cell(row, GridColumn::Ping) = ping;
    Cell(row, GridColumn::Name) = "name of " + address;
    return row;
}

// A refreshed grid: its header row, then the rows.
std::vector<GridRow> Grid(std::vector<GridRow> rows) {
    // Cells 0, 4 and 5 are the address, players and ping columns, so the header has text in each
    // cell the history reads and must still not be taken for a server.
    GridRow header;
    header[0] = "IP Addr:Port";
    header[4] = "Players";
    header[5] = "Ping";
    rows.insert(rows.begin(), header);
    return rows;
}

// An empty optional means the value is unknown, which is not the same as 0.
HistoryPoint Point(long long s, std::optional<int> players, std::optional<int> max,
                   std::optional<int> ping) {
    return {At(s), players, max, ping};
}

TEST(ServerHistoryCells, PlayersAndPingAsTheGridWritesThem) {
    struct Case {
        const char* players;
        std::optional<int> count, max;
    };
    // The two sides of the slash are read independently, so " / 16" still gives a maximum. A
    // negative count is no count, the blanks around the slash are optional, and 70000 is read in
    // full because the cap belongs to the history, not to the reader.
    const Case players[] = {
        {"12 / 16", 12, 16}, {"0 / 0", 0, 0},         {"15/16", 15, 16}, {" / 16", {}, 16},
        {"x / 16", {}, 16},  {"Time out", {}, {}},    {"", {}, {}},      {"-1 / 16", {}, 16},
        {"3 / ", 3, {}},     {"70000 / 2", 70000, 2},
    };
    for (const Case& c : players) {
        SCOPED_TRACE(c.players);
        const PlayerCount read = ReadPlayers(c.players);
        EXPECT_EQ(read.players, c.count);
        EXPECT_EQ(read.maxPlayers, c.max);
    }
    // The whole cell has to be a number: "12ms" gives no ping rather than 12.
    const std::pair<const char*, std::optional<int>> pings[] = {
        {"12", 12}, {"0", 0}, {"Time out", {}}, {"", {}}, {"12ms", {}}, {"-5", {}},
    };
    for (const auto& [cell, ping] : pings) {
        EXPECT_EQ(ReadPing(cell), ping) << cell;
    }
}

// The refreshes one server sees, and the points its history then holds.
struct Refresh {
    long long at;
    const char* players;
    const char* ping;
};
struct Case {
    const char* what;
    std::vector<Refresh> refreshes;
    // The moment of asking, which may lie before the last refresh.
    long long now;
    std::vector<HistoryPoint> points;
};

TEST(ServerHistory, OnePointPerStretchOfThirtySecondsOldestFirst) {
    // Merging works value by value. With refreshes at 0, 5, 10 and 25, the point takes its time
    // from 25 but its 7 players and ping of 40 from 5. A time out or an empty cell moves the time
    // on without erasing a known value. The age limit is strict: asked at 3600, the point at 0 is
    // exactly an hour old and gone.
    const Case cases[] = {
        {"a refresh each stretch: a point each, in order",
         {{0, "1 / 16", "10"}, {30, "2 / 16", "20"}, {65, "3 / 16", "30"}},
         70,
         {Point(0, 1, 16, 10), Point(30, 2, 16, 20), Point(65, 3, 16, 30)}},
        {"refreshes every 5 s: one point, the latest time, the most players, the slowest ping",
         {{0, "4 / 16", "10"}, {5, "7 / 16", "40"}, {10, "5 / 16", "20"}, {25, "6 / 16", "15"}},
         29,
         {Point(25, 7, 16, 40)}},
        {"a time out beside an answer: the answer's ping",
         {{0, "4 / 16", "Time out"}, {5, "4 / 16", "12"}, {10, "", "Time out"}},
         29,
         {Point(10, 4, 16, 12)}},
        {"only time outs: no ping and, where the cell held no count, no players",
         {{0, "", "Time out"}, {5, "", "Time out"}, {30, "3 / 8", "Time out"}},
         35,
         {Point(5, {}, {}, {}), Point(30, 3, 8, {})}},
        {"a stretch missed leaves no point",
         {{0, "1 / 16", "10"}, {95, "2 / 16", "20"}},
         100,
         {Point(0, 1, 16, 10), Point(95, 2, 16, 20)}},
        {"values past 16 bits are held at the top",
         {{0, "70000 / 70000", "99999"}},
         1,
         {Point(0, 65534, 65534, 65534)}},
        {"points an hour old are gone",
         {{0, "1 / 16", "10"}, {1800, "2 / 16", "20"}, {3599, "3 / 16", "30"}},
         3600,
         {Point(1800, 2, 16, 20), Point(3599, 3, 16, 30)}},
        {"asked before a point was taken: the point is not shown",
         {{0, "1 / 16", "10"}, {40, "2 / 16", "20"}},
         35,
         {Point(0, 1, 16, 10)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerHistory history;
        for (const Refresh& r : c.refreshes) {
            // Each refresh goes in as a full grid, header first, in rising order of time.
            history.Record(Grid({Row(kA, r.players, r.ping)}), At(r.at));
        }
        EXPECT_EQ(history.Of(kA, At(c.now)), c.points);
    }
}

TEST(ServerHistory, EachServerKeepsItsOwnPoints) {
    ServerHistory history;
    history.Record(Grid({Row(kA, "1 / 10", "5"), Row(kB, "7 / 20", "Time out")}), At(0));
    // The first server is missing from this refresh, which neither adds a point for it nor removes
    // the one it has.
    history.Record(Grid({Row(kB, "8 / 20", "50")}), At(30));
    EXPECT_EQ(history.Of(kA, At(40)), (std::vector{Point(0, 1, 10, 5)}));
    EXPECT_EQ(history.Of(kB, At(40)),
              (std::vector{Point(0, 7, 20, std::nullopt), Point(30, 8, 20, 50)}));
    EXPECT_TRUE(history.Of("127.0.0.4:27015", At(40)).empty());
    // The header row and the empty row of an empty grid are no servers.
    EXPECT_TRUE(history.Of("IP Addr:Port", At(40)).empty());
    // A row without an address adds no server, so the count stays at two.
    history.Record(Grid({GridRow{}}), At(45));
    EXPECT_EQ(history.Servers(), 2u);
}

// Two hours of refreshes every 5 s: never more than an hour of points, one a stretch.
TEST(ServerHistory, AnHourOfPointsAtMostWhateverTheRefreshes) {
    ServerHistory history;
    for (long long s = 0; s <= 7200; s += 5) {
        // The count follows the minute, modulo 30, so it changes during the run and stays below
        // the maximum of 32.
        const std::string players = std::to_string(s / 60 % 30) + " / 32";
        history.Record(Grid({Row(kA, players, std::to_string(s % 97))}), At(s));
        const std::vector<HistoryPoint> points = history.Of(kA, At(s));
        ASSERT_LE(points.size(), ServerHistory::kPoints) << s;
        ASSERT_FALSE(points.empty());
        // Strictly later than the limit: a point exactly one span old is already left out.
        EXPECT_GT(points.front().at, At(s) - ServerHistory::kSpan) << s;
        // The refresh just recorded either opens a new point or moves the current one to its own
        // time, so the last point always carries s.
        EXPECT_EQ(points.back().at, At(s)) << s;
        for (std::size_t i = 1; i < points.size(); ++i) {
            // Ordered, and no two points in one stretch.
            ASSERT_GE(points[i].at - points[i - 1].at, seconds(5)) << s;
            // Whole division gives the number of the stretch. At s = 30 the last points are at 25
            // and 30, only five seconds apart but in stretches 0 and 1.
            ASSERT_NE((points[i].at - At(0)) / ServerHistory::kBucket,
                      (points[i - 1].at - At(0)) / ServerHistory::kBucket)
                << s;
        }
    }
    // After two hours the history is full, so the limit checked in the loop is really reached.
    EXPECT_EQ(history.Of(kA, At(7200)).size(), ServerHistory::kPoints);
}

TEST(ServerHistory, AServerNotSeenForAnHourIsForgotten) {
    ServerHistory history;
    history.Record(Grid({Row(kA, "1 / 10", "5"), Row(kB, "1 / 10", "5")}), At(0));
    history.Record(Grid({Row(kA, "2 / 10", "5"), Row(kB, "1 / 10", "5")}), At(600));
    // The first server is last seen at 600, and 600 + 3600 = 4200. The loop's last refresh, at
    // 4195, must still keep it, although none of these refreshes contains it.
    for (long long s = 605; s < 4200; s += 5) {
        history.Record(Grid({Row(kB, "1 / 10", "5")}), At(s));
        // Seen last at 600: kept until an hour after that.
        EXPECT_EQ(history.Servers(), 2u) << s;
    }
    // At exactly an hour the server goes, dropped by a refresh that holds only the other one.
    history.Record(Grid({Row(kB, "1 / 10", "5")}), At(4200));
    EXPECT_EQ(history.Servers(), 1u);
    EXPECT_TRUE(history.Of(kA, At(4200)).empty());
    // Seen again, it starts anew.
    history.Record(Grid({Row(kA, "3 / 10", "7")}), At(4205));
    // Only the new point is there; nothing from before the server was forgotten comes back.
    EXPECT_EQ(history.Of(kA, At(4205)), (std::vector{Point(4205, 3, 10, 7)}));
}

}  // namespace
}  // namespace vistral
