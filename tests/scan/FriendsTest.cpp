/*
 * Checks four things about friends: matching a player's name, parsing and writing the list as
 * text, spacing out questions to servers, and adding to a list. A Friend pairs a name with a flag
 * that picks whole-name or partial matching. Parsing and adding keep the same rules, so a name
 * repeated in another case, an empty one or an overlong one stays out either way. The lookout is
 * handed its times, so nothing here sleeps.
 */
#include "scan/Friends.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace vistral {
namespace {

using namespace std::chrono_literals;

TEST(Friends, AFriendIsFoundByTheWholeNameOrAPartCaseIgnored) {
    struct Case {
        const char* player;  // as the server sent it
        Friend f;
        bool found;
    };
    // True in a Friend demands the whole name, so "bob" misses "Bob the Builder", while false lets
    // "BUILD" match inside it. Case is ignored beyond ASCII too, and a name whose bytes are not
    // valid UTF-8 still has to match a friend written in UTF-8.
    const Case cases[] = {
        {"Bob the Builder", {"bob the builder", true}, true},
        {"Bob the Builder", {"bob", true}, false},
        {"Bob the Builder", {"BUILD", false}, true},
        {"bobby", {"Bob", true}, false},
        {"Привет", {"ПРИВЕТ", true}, true},
        {"Алиса", {"али", false}, true},
        {"Алиса", {"Алиса!", false}, false},
        {"\xcf\xf0\xe8\xe2\xe5\xf2", {"привет", true}, true},  // Windows-1251
        {"Ёжик", {"ёжик", true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.player) + " / " + c.f.name);
        EXPECT_EQ(IsFriend(c.player, c.f), c.found);
    }
}

TEST(Friends, TheFileKeepsWhatItCanAndPassesOverTheRest) {
    const std::string longName(kLongestFriendName + 1, 'x');
    // A bad line costs only itself. The carriage return after "Ivan" is stripped, "IVAN" repeats
    // him, a second tab spoils "name", and the last line counts without a newline.
    const std::string text = "whole\tIvan\r\npart\tcl4n\nother\tnobody\n\nwhole\t\npart\t" +
                             longName + "\nwhole\tIVAN\nwhole\tname\twith tab\npart\tЁжик";
    const std::vector<Friend> friends = ParseFriends(text);
    EXPECT_EQ(friends, (std::vector<Friend>{{"Ivan", true}, {"cl4n", false}, {"Ёжик", false}}));
    EXPECT_EQ(ParseFriends(FriendsText(friends)), friends);

    std::string many;
    for (std::size_t i = 0; i < kMostFriends + 50; ++i) {
        many += "whole\tp" + std::to_string(i) + "\n";
    }
    // Surplus entries are cut off and the rest kept.
    EXPECT_EQ(ParseFriends(many).size(), kMostFriends);
}

// Each server is asked at most once a period; each friend is told of once per
// server, even when found again; what is kept follows the servers shown.
TEST(Friends, TheLookoutAsksEachServerOnceAPeriodAndTellsEachFriendOnce) {
    FriendLookout lookout(60s);
    const auto start = FriendLookout::Clock::time_point{} + 1h;
    const std::vector<std::string> servers{"a", "b", "c"};
    // The limit of 2 leaves "c" waiting. Asked at 5 s, it is not due again at 60 s, when "a" and
    // "b" are.
    EXPECT_EQ(lookout.Due(servers, start, 2), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(lookout.Due(servers, start + 5s, 16), (std::vector<std::string>{"c"}));
    EXPECT_TRUE(lookout.Due(servers, start + 59s, 16).empty());
    EXPECT_EQ(lookout.Due(servers, start + 60s, 16), (std::vector<std::string>{"a", "b"}));

    const std::vector<Friend> friends{{"Ivan", true}, {"ali", false}};
    const auto told = [&](const std::string& server, const std::vector<std::string>& players) {
        std::vector<std::string> names;
        for (const auto& [f, player] : lookout.Answered(server, players, friends)) {
            names.push_back(f.name + "=" + player);
        }
        return names;
    };
    // "ali" is in Latin letters, so it is found in "Alice" but not in the Cyrillic name.
    EXPECT_EQ(told("a", {"ivan", "Алиса", "Alice"}),
              (std::vector<std::string>{"Ivan=ivan", "ali=Alice"}));
    EXPECT_TRUE(told("a", {"ivan", "Alice"}).empty());
    EXPECT_EQ(told("b", {"IVAN"}), (std::vector<std::string>{"Ivan=IVAN"}));
    // "a" is no longer shown: what was told there is forgotten with it.
    lookout.Forget({"b"}, start + 61s);
    EXPECT_EQ(told("a", {"ivan"}), (std::vector<std::string>{"Ivan=ivan"}));
    EXPECT_TRUE(told("b", {"IVAN"}).empty());
}

TEST(Friends, AddingKeepsOneOfEachNameAndABoundedList) {
    std::vector<Friend> friends;
    EXPECT_TRUE(AddFriend(friends, {"Ivan", true}));
    // The name alone decides what is a duplicate; a different flag does not make a new friend.
    EXPECT_FALSE(AddFriend(friends, {"IVAN", false}));
    EXPECT_FALSE(AddFriend(friends, {"", true}));
    EXPECT_FALSE(AddFriend(friends, {"a\nb", true}));
    EXPECT_FALSE(AddFriend(friends, {std::string(kLongestFriendName + 1, 'x'), true}));
    // Starts at the current size, 1 after the refusals above, so the list ends exactly full.
    for (std::size_t i = friends.size(); i < kMostFriends; ++i) {
        EXPECT_TRUE(AddFriend(friends, {"p" + std::to_string(i), true}));
    }
    EXPECT_FALSE(AddFriend(friends, {"one more", true}));
    EXPECT_EQ(friends.size(), kMostFriends);
}

}  // namespace
}  // namespace vistral
