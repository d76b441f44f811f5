/*
 * Converts the watch list between its entries and the file's bytes. Loading parses only after a
 * read that found the file and reported no error; saving joins the entries and leaves the disk
 * work to WriteFileAtomically.
 */
#include "scan/WatchListFile.h"

#include "scan/SafeFile.h"

namespace vistral {

std::vector<std::string> ParseWatchList(std::string_view bytes) {
    // Without a 0x1A byte, find gives npos and substr keeps the whole text.
    bytes = bytes.substr(0, bytes.find('\x1A'));
    std::vector<std::string> entries;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n') {
            entries.push_back(std::move(line));
            // A moved-from string has unspecified content, so it is emptied before the next line
            // builds on it.
            line.clear();
        } else if (c != '\r') {
            line += c;  // a CR ends a line only before LF; alone it is dropped
        }
    }
    // "a\nb" still owes "b" here, while "a\n" has already given its one entry.
    if (!bytes.empty() && bytes.back() != '\n') {
        entries.push_back(std::move(line));
    }
    return entries;
}

WatchListRead ReadWatchList(const std::string& path) {
    FileRead read = ReadWholeFile(path);
    WatchListRead result;
    result.missing = read.missing;
    result.error = std::move(read.error);
    if (!read.missing && result.error.empty()) {
        result.entries = ParseWatchList(read.bytes);
    }
    return result;
}

std::optional<std::vector<std::string>> LoadWatchList(const std::string& path) {
    WatchListRead read = ReadWatchList(path);
    // Both cases become nullopt; a caller that must tell them apart needs ReadWatchList.
    if (read.missing || !read.error.empty()) {
        return std::nullopt;
    }
    return std::move(read.entries);
}

std::string WriteWatchList(const std::string& path, const std::vector<std::string>& entries) {
    std::string bytes;
    for (const std::string& entry : entries) {
        bytes += entry;
        bytes += "\r\n";
    }
    return WriteFileAtomically(path, bytes);
}

bool SaveWatchList(const std::string& path, const std::vector<std::string>& entries) {
    return WriteWatchList(path, entries).empty();
}

}  // namespace vistral
