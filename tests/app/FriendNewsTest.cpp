// Friends looked for among the players of the shown servers, through the real
// player search against fakehlds on loopback: a friend is told of once per
// server, a friend who joins later is told of at the next look, and nothing
// is asked without friends or without the tick. The tests in this file own
// the addresses 127.54.0.0/16.

#include "app/FriendNews.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../e2e/FakeHlds.h"
#include "WindowTestSupport.h"

namespace vistral::app {
namespace {

using namespace std::chrono_literals;
using e2e::FakeHlds;
using e2e::StatsCount;
using test::WaitUntil;

GridRow Row(const std::string& address, const std::string& name) {
    GridRow row;
    Cell(row, GridColumn::Address) = address;
    Cell(row, GridColumn::Name) = name;
    Cell(row, GridColumn::Players) = "2 / 16";
    return row;
}

// Each test has a subnet of its own (127.54.N), as tests run side by side.
struct Rig {
    explicit Rig(int subnet = 0) : net("127.54." + std::to_string(subnet) + ".") {}
    std::string net;
    bool on = true;
    std::vector<std::string> told;  // "player@address"
    FriendNews news{{.rows =
                         [this] {
                             return std::vector<GridRow>{Row(net + "1:27015", "One"),
                                                         Row(net + "2:27015", "Two")};
                         },
                     .on = [this] { return on; },
                     .found =
                         [this](const GridRow& row, const std::string& player) {
                             told.push_back(player + "@" + Cell(row, GridColumn::Address));
                         }},
                    {.roundMs = 100, .period = 300ms, .search = {}}};
};

std::string Servers(int subnet) {
    const std::string net = "127.54." + std::to_string(subnet) + ".";
    return "server " + net + "1 goldsrc\nplayer 3 Иван\nplayer 1 someone\nserver " + net +
           "2 source\nplayer 7 Alice\n";
}

TEST(FriendNews, TellsOfEachFriendOncePerServerAndOfOneWhoJoinsLater) {
    auto fake = std::make_unique<FakeHlds>(Servers(0));
    ASSERT_TRUE(fake->ready()) << fake->Errors();
    Rig rig;
    rig.news.SetFriends({{"иван", true}, {"ali", false}, {"bob", true}});
    EXPECT_TRUE(rig.news.Running());
    WaitUntil([&] { return rig.told.size() >= 2; }, 10s);
    // Several more looks: nobody is told of twice.
    WaitUntil([] { return false; }, 1s);
    std::vector<std::string> told = rig.told;
    std::sort(told.begin(), told.end());
    // The GoldSrc server sends its names in Windows-1251; they are handed on as sent.
    EXPECT_EQ(told, (std::vector<std::string>{"Alice@127.54.0.2:27015",
                                              "\xC8\xE2\xE0\xED@127.54.0.1:27015"}));
    EXPECT_GE(StatsCount(fake->WaitForStats(0), "127.54.0.1:27015", "players").value_or(0), 2u);

    // Bob joins the first server.
    fake.reset();
    fake = std::make_unique<FakeHlds>(
        "server 127.54.0.1 goldsrc\nplayer 3 Иван\nplayer 2 Bob\n"
        "server 127.54.0.2 source\nplayer 7 Alice\n");
    ASSERT_TRUE(fake->ready()) << fake->Errors();
    ASSERT_TRUE(WaitUntil([&] { return rig.told.size() == 3; }, 10s) < 10s);
    EXPECT_EQ(rig.told.back(), "Bob@127.54.0.1:27015");
}

TEST(FriendNews, AsksNothingWithoutFriendsOrWithoutTheTick) {
    FakeHlds fake(Servers(1));
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    struct Case {
        const char* name;
        std::vector<Friend> friends;
        bool on;
    };
    for (const Case& c :
         {Case{"no friends", {}, true}, Case{"not ticked", {{"Alice", true}}, false}}) {
        SCOPED_TRACE(c.name);
        Rig rig(1);
        rig.on = c.on;
        rig.news.SetFriends(c.friends);
        EXPECT_FALSE(rig.news.Running());
        WaitUntil([] { return false; }, 500ms);
        EXPECT_TRUE(rig.told.empty());
    }
    for (const char* address : {"127.54.1.1:27015", "127.54.1.2:27015"}) {
        EXPECT_EQ(StatsCount(fake.WaitForStats(0), address, "received").value_or(0), 0u);
    }
}

}  // namespace
}  // namespace vistral::app
