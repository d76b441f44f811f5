#pragma once
// The servers the player joined, newest first: one entry per address, at most
// kJoinHistorySize, kept in a file of its own beside the settings. The file is
// read as anything a host may have written: a line it cannot take makes the
// whole file broken, and a broken file is reported and never written over.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vistral {

inline constexpr std::size_t kJoinHistorySize = 50;

struct JoinedServer {
    std::string address;  // host:port, as the grid's address cell
    std::string name;     // the server's own texts, as they came
    std::string game;
    std::string map;
    std::int64_t time = 0;  // seconds since the epoch
    bool operator==(const JoinedServer&) const = default;
};

// `joined` goes to the top; an older entry of its address goes, and the
// oldest beyond the limit.
void RecordJoin(std::vector<JoinedServer>& history, JoinedServer joined);

// One line per entry: time, address, game, map and name, apart by tabs, with
// tab, line break and backslash written as \t, \n, \r and \\.
std::string FormatJoinHistory(const std::vector<JoinedServer>& history);

struct JoinHistoryParse {
    std::vector<JoinedServer> history;
    std::string error;  // the first line that could not be taken, and why; empty when read
};
JoinHistoryParse ParseJoinHistory(std::string_view bytes);

struct JoinHistoryRead {
    std::vector<JoinedServer> history;
    bool missing = false;
    std::string error;  // unreadable or broken: keep the file as it is
};
JoinHistoryRead ReadJoinHistory(const std::string& path);
// Why the history could not be written; empty when it was.
std::string WriteJoinHistory(const std::string& path, const std::vector<JoinedServer>& history);

}  // namespace vistral
