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

}  // namespace
}  // namespace vistral
