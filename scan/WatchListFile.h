#pragma once
// The watch-list file: one entry (host:port) per line, in list order.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistral {

// Lines end at LF or CR LF; a CR not followed by LF is dropped; the byte 0x1A
// ends the file; an empty line is an empty entry; a last line without its end
// is read too.
std::vector<std::string> ParseWatchList(std::string_view bytes);

// What reading the file gave. A file that is not there is no error: it is the
// first start. A file that is there but cannot be read is the user's list all
// the same, and must not be taken for a missing one.
struct WatchListRead {
    std::vector<std::string> entries;
    bool missing = false;  // no file of that name
    std::string error;     // why the file that is there could not be read; empty when read
};
WatchListRead ReadWatchList(const std::string& path);

// The entries of the file; nothing when it is missing or cannot be read.
std::optional<std::vector<std::string>> LoadWatchList(const std::string& path);

// Every entry followed by CR LF. Written to `path`.tmp beside the file (a stale
// one left by a killed save is removed first), flushed to disk, renamed over
// the file, and the folder flushed, so the file is always the old list or the
// new one, never half of either, and the new one survives a crash. Returns
// what went wrong, for the user to read; empty when the list was saved.
std::string WriteWatchList(const std::string& path, const std::vector<std::string>& entries);

// WriteWatchList, true when it saved.
bool SaveWatchList(const std::string& path, const std::vector<std::string>& entries);

}  // namespace vistral
