/*
 * Checks how stored server rows become the grids on screen. The scanner grid lays out each found
 * row, while the monitor grid lists the monitored entries and fills each from the shown row with
 * the same resolved address. Both put the header at index 0, so data rows count from 1.
 */
#include "scan/ServerGrid.h"

#include <gtest/gtest.h>

#include "query/NameCache.h"
#include "query/ServerRow.h"

namespace vistral {
namespace {

const GridHeaders kHeaders{"Address", "Mod", "Name", "Map", "Players", "Ping"};

// The joined row has sixteen fields in an order of its own: the mod text "CS" is the fifth field
// here but the second cell of the grid.
ServerRow Row(std::string address, std::string password = "0", std::string bots = "4") {
    return JoinServerRow(
        ServerFields{{std::move(address), "Arena", "de_dust", "cstrike", "CS", "47", "12", "16",
                      "d", "w", std::move(password), "1", "1.1.2.5+", "1", "7", std::move(bots)}});
}

TEST(VersionSummary, NamesSystemAndTypeWithOnlyExactLettersCounting) {
    EXPECT_EQ(VersionSummary("1.1.2.5+", "w", "d", "47"),
              "v1.1.2.5+ Windows, Dedicated (Protocol v47)");
    EXPECT_EQ(VersionSummary("1.0.0.18+", "l", "l", "7"), "v1.0.0.18+ Linux, Listen (Protocol v7)");
    // Capital W and D do not match, so they give the same words as "l" does.
    EXPECT_EQ(VersionSummary("1.0.0.18+", "W", "D", "7"), "v1.0.0.18+ Linux, Listen (Protocol v7)");
}

TEST(ScannerGrid, WritesTheFifteenCellsOfEveryRow) {
    const auto grid = ScannerGrid(
        {Row("127.0.0.2:27015"), Row("127.0.0.3:27016", "1", ""), Row("127.0.0.4:27016", "0", "0")},
        kHeaders);
    ASSERT_EQ(grid.size(), 4u);
    // Only six columns have titles; the other nine header cells are empty.
    EXPECT_EQ(grid[0], (GridRow{"Address", "Mod", "Name", "Map", "Players", "Ping"}));
    EXPECT_EQ(grid[1], (GridRow{"127.0.0.2:27015", "CS", "Arena", "de_dust", "12 / 16", "7", "0",
                                "w", "d", "cstrike", "1", "1",
                                "v1.1.2.5+ Windows, Dedicated (Protocol v47)", "47", "4"}));
    EXPECT_EQ(grid[2][0], "127.0.0.3:27016");
    EXPECT_EQ(grid[2][6], "1");
    // The players cell counts every player; the bots go in the last cell, empty when unknown.
    EXPECT_EQ(Cell(grid[2], GridColumn::Players), "12 / 16");
    // An empty bots cell means the number is unknown, which the grid keeps apart from a known "0".
    EXPECT_EQ(Cell(grid[2], GridColumn::Bots), "");
    EXPECT_EQ(Cell(grid[3], GridColumn::Bots), "0");
    EXPECT_EQ(ColumnIndex(GridColumn::Bots), 14);
}

// The whole text is compared, so "11" does not pass for "1", and text that is no flag at all gives
// "0".
TEST(ScannerGrid, PasswordCellIsOneOnlyForExactlyOne) {
    for (const auto& [password, cell] : {std::pair{"1", "1"}, std::pair{"Noname Server", "0"},
                                         std::pair{"0", "0"}, std::pair{"11", "0"}}) {
        EXPECT_EQ(ScannerGrid({Row("127.0.0.2:27015", password)}, kHeaders)[1][6], cell)
            << password;
    }
}

TEST(Grids, EmptyListsShowTheHeaderAndOneEmptyRow) {
    for (const auto& grid :
         {ScannerGrid({}, kHeaders), MonitorGrid({}, {Row("127.0.0.2:27015")}, kHeaders)}) {
        // The monitor case has a shown row but no entries, and that row must not appear in the
        // grid.
        ASSERT_EQ(grid.size(), 2u);
        EXPECT_EQ(grid[1], GridRow{});
    }
}

TEST(MonitorGrid, MatchesEntriesThroughTheirResolvedAddressAndShowsTimeOut) {
    const std::vector<std::string> shown{Row("127.0.0.1:27015"), Row("127.0.0.2:27016")};
    const std::vector<std::string> monitor{"localhost:27015",
                                           "127.0.0.2:27016",
                                           "127.0.0.2:027016",
                                           "127.0.0.9:27015",
                                           "no-such-host.invalid:27015",
                                           "127.0.0.2"};
    // A refresh takes addresses from the name cache; the names are looked up first.
    HostNames().Await({"localhost", "no-such-host.invalid"}, std::chrono::seconds(30));
    // Reads resolved addresses from the cache, so it has to come after the lookup above; localhost
    // then matches the shown row of 127.0.0.1.
    const auto grid = MonitorGrid(monitor, shown, kHeaders);
    ASSERT_EQ(grid.size(), 7u);
    EXPECT_EQ(grid[1][0], "localhost:27015");  // the entry as stored
    EXPECT_EQ(grid[1][2], "Arena");
    EXPECT_EQ(grid[1][5], "7");
    EXPECT_EQ(grid[2][4], "12 / 16");
    // The last four entries find no match: "027016" is not taken as 27016, one address is not
    // shown, one name does not resolve and one entry has no port. The header shifts rows by one,
    // hence monitor[r - 1].
    for (std::size_t r = 3; r <= 6; ++r) {
        GridRow timeOut{};
        timeOut[0] = monitor[r - 1];
        timeOut[5] = "Time out";
        EXPECT_EQ(grid[r], timeOut) << monitor[r - 1];
    }
    // The result counts from 1, and -1 means that no shown row matches.
    EXPECT_EQ(FindShownRow("localhost:27015", shown), 1);
    EXPECT_EQ(FindShownRow("127.0.0.2:27016", shown), 2);
    EXPECT_EQ(FindShownRow("127.0.0.9:27015", shown), -1);
}

}  // namespace
}  // namespace vistral
