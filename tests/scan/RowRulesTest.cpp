#include "scan/RowRules.h"

#include <gtest/gtest.h>

#include <utility>

namespace vistral {
namespace {

TEST(ServerIsFull, OnlyACountEqualToTheMaximumAsTextIsFull) {
    const std::pair<const char*, bool> cases[] = {
        {"16 / 16", true},  {"0 / 0", true},    {"32 / 32", true},   {"17 / 16", false},
        {"12 / 16", false}, {"15 / 16", false}, {"16 / 160", false}, {"1 / 10", false},
        {"10 / 1", false},  {"1 / 11", false},  {"11 / 1", false},   {"016 / 16", false},
        {"16/16", false},  // the blanks count: " 16" is not "16 "
    };
    for (const auto& [players, full] : cases) {
        EXPECT_EQ(ServerIsFull(players), full) << players;
    }
}

TEST(RowFlags, OnlyTheTextOneSetsAFlag) {
    const std::pair<const char*, bool> cases[] = {
        {"1", true}, {"0", false}, {"2", false}, {"", false}, {" 1", false}, {"11", false},
    };
    for (const auto& [cell, set] : cases) {
        EXPECT_EQ(IsGoldSrc(cell), set) << cell;
        EXPECT_EQ(WantsPassword(cell), set) << cell;
    }
}

GridRow Row(const char* players, const char* bots, const char* password = "0") {
    GridRow row;
    Cell(row, GridColumn::Address) = "127.0.0.2:27015";
    Cell(row, GridColumn::Players) = players;
    Cell(row, GridColumn::Password) = password;
    Cell(row, GridColumn::Bots) = bots;
    return row;
}

// A slot is free below the maximum; with bots apart a bot's slot is free too.
// Without whole counts, or without a reply, there is no room to tell of.
TEST(HasRoom, FewerPlayersOrWithBotsApartFewerHumansThanTheMaximum) {
    const struct {
        GridRow row;
        bool room;       // bots with the players
        bool roomApart;  // bots apart
    } cases[] = {
        {Row("12 / 16", ""), true, true},
        {Row("16 / 16", ""), false, false},
        {Row("16 / 16", "0"), false, false},
        {Row("16 / 16", "1"), false, true},
        {Row("16 / 16", "16"), false, true},
        {Row("17 / 16", "1"), false, false},  // one human over the maximum: still no room
        {Row("17 / 16", "2"), false, true},
        {Row("3 / 16", "9"), true, true},  // more bots than players: no humans
        {Row("0 / 0", "0"), false, false},
        {Row("16 / 16", "x"), false, false},  // a count that is no number is unknown
        {Row("16 / 16", "-1"), false, false},
        {Row("16/16", "4"), false, false},
        {Row("Noname Server / 16", "4"), false, false},
        {Row("16 / 16", "4", ""), false, false},  // no reply: a timed-out watch-list entry
        {GridRow{}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Cell(c.row, GridColumn::Players) + " bots " + Cell(c.row, GridColumn::Bots));
        EXPECT_EQ(HasRoom(c.row, false), c.room);
        EXPECT_EQ(HasRoom(c.row, true), c.roomApart);
    }
}

// With bots apart the cell shows the humans where the bots are known; else, and
// with bots together, the cell as the reply made it.
TEST(PlayersShown, TheHumansOverTheMaximumOnlyWhereTheBotsAreKnown) {
    const struct {
        GridRow row;
        const char* apart;
    } cases[] = {
        {Row("12 / 16", "4"), "8 / 16"},   {Row("12 / 16", "0"), "12 / 16"},
        {Row("12 / 16", ""), "12 / 16"},   {Row("4 / 16", "4"), "0 / 16"},
        {Row("3 / 16", "9"), "0 / 16"},    {Row("255 / 255", "255"), "0 / 255"},
        {Row("x / 16", "4"), "x / 16"},    {Row("12 / 16", "4", ""), "12 / 16"},
        {Row("012 / 16", "2"), "10 / 16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Cell(c.row, GridColumn::Players) + " bots " + Cell(c.row, GridColumn::Bots));
        EXPECT_EQ(PlayersShown(c.row, false), Cell(c.row, GridColumn::Players));
        EXPECT_EQ(PlayersShown(c.row, true), c.apart);
    }
}

}  // namespace
}  // namespace vistral
