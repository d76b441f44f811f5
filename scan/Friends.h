#pragma once
// The user's friends: names to look for among the players of the servers,
// each matched whole or as a part of a player's name, case ignored in Latin
// and Cyrillic as the player search does. Kept as a small text file of their
// own, read as outside input: a line too long, one too many or one of no known
// kind is passed over.

#include <chrono>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vistral {

struct Friend {
    std::string name;  // UTF-8
    bool wholeName = true;
    bool operator==(const Friend&) const = default;
};

inline constexpr std::size_t kMostFriends = 200;
inline constexpr std::size_t kLongestFriendName = 128;  // bytes

// Whether a player's name (the bytes as the server sent them) is the friend's.
bool IsFriend(std::string_view playerName, const Friend& f);

// "whole<TAB>name" or "part<TAB>name", one a line.
std::vector<Friend> ParseFriends(std::string_view text);
std::string FriendsText(const std::vector<Friend>& friends);

// Adds `f` unless a friend of that name is there already (case ignored) or the
// list is full; whether it was added. An empty or too long name is not.
bool AddFriend(std::vector<Friend>& friends, Friend f);

// Which servers to ask for their players, and what their answers tell: each
// server at most once a `period`, and each friend told once per server.
class FriendLookout {
  public:
    using Clock = std::chrono::steady_clock;
    explicit FriendLookout(Clock::duration period = std::chrono::minutes(1)) : period_(period) {}

    // Of `servers`, those not asked within the period, at most `most`; they
    // count as asked at `now`.
    std::vector<std::string> Due(const std::vector<std::string>& servers, Clock::time_point now,
                                 std::size_t most);
    // The friends among `players` of `server` not told of there before, each
    // with the player's name as the server sent it.
    std::vector<std::pair<Friend, std::string>> Answered(const std::string& server,
                                                         const std::vector<std::string>& players,
                                                         const std::vector<Friend>& friends);
    // Servers asked before `now` less the period are forgotten, and so is what
    // was told of servers no longer in `servers`, so the memory follows the grid.
    void Forget(const std::vector<std::string>& servers, Clock::time_point now);

  private:
    Clock::duration period_;
    std::map<std::string, Clock::time_point> asked_;
    std::map<std::string, std::set<std::string>> told_;  // server -> friend names told
};

}  // namespace vistral
