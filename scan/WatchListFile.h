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

// The entries of the file; nothing when it cannot be opened.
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
