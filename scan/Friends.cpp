/*
 * Matches player names against the user's friends, turns the list to and from text, and paces the
 * search on the servers. ParseFriends adds through AddFriend, so a list read from text obeys the
 * same limits as one built by hand. In FriendLookout, Due marks servers as asked, Answered marks
 * friends as told, and Forget trims both records.
 */
#include "scan/Friends.h"

#include <algorithm>

#include "query/PlayerSearch.h"
#include "query/TextCodec.h"

namespace vistral {
namespace {

// The tab belongs to the prefix, so what follows it is the name alone.
constexpr std::string_view kWhole = "whole\t";
constexpr std::string_view kPart = "part\t";

std::u32string Folded(std::string_view text) {
    return FoldCase(DecodeText(text));
}

bool Usable(const std::string& name) {
    // FriendsText writes names unescaped; a tab or line break inside one would spoil its line.
    return !name.empty() && name.size() <= kLongestFriendName &&
           name.find_first_of("\t\r\n") == std::string::npos;
}

}  // namespace

bool IsFriend(std::string_view playerName, const Friend& f) {
    return f.wholeName ? Folded(playerName) == Folded(f.name) : NameMatches(playerName, f.name);
}

std::vector<Friend> ParseFriends(std::string_view text) {
    std::vector<Friend> friends;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Without a line break `end` is npos and substr takes the rest, so an unfinished last line
        // is read too.
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        Friend f;
        if (line.starts_with(kWhole)) {
            f = {std::string(line.substr(kWhole.size())), true};
        } else if (line.starts_with(kPart)) {
            f = {std::string(line.substr(kPart.size())), false};
        } else {
            continue;
        }
        // The result is ignored on purpose: a refused line is passed over, and of two equal names
        // the first stays.
        AddFriend(friends, std::move(f));
    }
    return friends;
}

std::string FriendsText(const std::vector<Friend>& friends) {
    std::string text;
    for (const Friend& f : friends) {
        text += f.wholeName ? kWhole : kPart;
        text += f.name;
        text += '\n';
    }
    return text;
}

bool AddFriend(std::vector<Friend>& friends, Friend f) {
    if (!Usable(f.name) || friends.size() >= kMostFriends) {
        return false;
    }
    const std::u32string name = Folded(f.name);
    // wholeName is not compared, so one name cannot stand both as whole and as part.
    if (std::any_of(friends.begin(), friends.end(),
                    [&](const Friend& known) { return Folded(known.name) == name; })) {
        return false;
    }
    friends.push_back(std::move(f));
    return true;
}

std::vector<std::string> FriendLookout::Due(const std::vector<std::string>& servers,
                                            Clock::time_point now, std::size_t most) {
    std::vector<std::string> due;
    for (const std::string& server : servers) {
        if (due.size() >= most) {
            break;
        }
        const auto asked = asked_.find(server);
        // With the default minute, a server asked at 12:00:00 is not due at 12:00:59 but is at
        // 12:01:00. Those beyond `most` stay unmarked and remain due.
        if (asked == asked_.end() || now - asked->second >= period_) {
            asked_[server] = now;
            due.push_back(server);
        }
    }
    return due;
}

std::vector<std::pair<Friend, std::string>> FriendLookout::Answered(
    const std::string& server, const std::vector<std::string>& players,
    const std::vector<Friend>& friends) {
    std::vector<std::pair<Friend, std::string>> found;
    for (const Friend& f : friends) {
        const auto player = std::find_if(players.begin(), players.end(),
                                         [&](const std::string& p) { return IsFriend(p, f); });
        // The name is marked only once a player matched, so a friend absent now can still be told
        // later. Of several matching players the first is given.
        if (player != players.end() && told_[server].insert(f.name).second) {
            found.emplace_back(f, *player);
        }
    }
    return found;
}

void FriendLookout::Forget(const std::vector<std::string>& servers, Clock::time_point now) {
    const std::set<std::string> shown(servers.begin(), servers.end());
    // Nothing is lost here: an entry this old would be due again anyway.
    std::erase_if(asked_, [&](const auto& a) { return now - a.second >= period_; });
    // A server that leaves the list and comes back has its friends told anew.
    std::erase_if(told_, [&](const auto& t) { return shown.count(t.first) == 0; });
}

}  // namespace vistral
