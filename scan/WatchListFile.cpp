#include "scan/WatchListFile.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace vistral {

std::vector<std::string> ParseWatchList(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\x1A'));
    std::vector<std::string> entries;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n') {
            entries.push_back(std::move(line));
            line.clear();
        } else if (c != '\r') {
            line += c;  // a CR ends a line only before LF; alone it is dropped
        }
    }
    if (!bytes.empty() && bytes.back() != '\n') {
        entries.push_back(std::move(line));
    }
    return entries;
}

std::optional<std::vector<std::string>> LoadWatchList(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        return std::nullopt;
    }
    try {
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        return ParseWatchList(bytes);
    } catch (const std::ios_base::failure&) {
        return std::nullopt;
    }
}

bool SaveWatchList(const std::string& path, const std::vector<std::string>& entries) {
    const std::string temporary = path + ".tmp";
    std::string bytes;
    for (const std::string& entry : entries) {
        bytes += entry;
        bytes += "\r\n";
    }
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    // On disk before the rename, or a crash could leave the new name on no data.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() &&
                         std::fflush(out) == 0 && fsync(fileno(out)) == 0;
    if (std::fclose(out) != 0 || !written) {
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace vistral
