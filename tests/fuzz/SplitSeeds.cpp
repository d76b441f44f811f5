// Writes the split assembler's starting corpus: the big servers' replies of
// fakehlds cut in every header form, compressed and shuffled, and the split
// replies captured from public servers when their folder is given.
// Usage: vistral_fuzz_split_seeds OUT_DIR [CAPTURES_DIR]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Config.h"
#include "Replies.h"

namespace {

namespace fs = std::filesystem;

// The target's input form: length (2 bytes), control byte (sender, target
// switch, delay), then the datagram; all from sender 0, 1 ms apart.
std::string Input(const std::vector<std::string>& datagrams) {
    std::string input;
    for (const std::string& datagram : datagrams) {
        // The length goes low byte first: a 300-byte datagram (0x012C) starts with 0x2C, then
        // 0x01. Two bytes hold lengths up to 65535.
        input += static_cast<char>(datagram.size() & 0xFF);
        input += static_cast<char>(datagram.size() >> 8);
        // The 1 sits above the two low bits, which stay clear, so this byte is 4 for each
        // datagram.
        input += static_cast<char>(1 << 2);
        input += datagram;
    }
    return input;
}

bool Write(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // A file that could not be opened leaves the stream failed; this write then does nothing, and
    // the check below reports it just like a failed write.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
    }
    return static_cast<bool>(out);
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUT_DIR [CAPTURES_DIR]\n", argv[0]);
        return 2;
    }
    const fs::path out = fs::path(argv[1]) / "split_assembler";
    fs::create_directories(out);
    const auto config =
        fakehlds::ParseConfig("server 127.0.0.2 source\nfill_players 64\nfill_rules 200\n", false);
    // The text above declares one server and front() below needs it, so any other count ends the
    // run with the parser's error.
    if (config.servers.size() != 1) {
        std::fprintf(stderr, "fakehlds config: %s\n", config.error.c_str());
        return 1;
    }
    const fakehlds::ServerConfig& server = config.servers.front();
    const std::pair<const char*, std::string> replies[] = {
        {"players", fakehlds::PlayersReply(server)}, {"rules", fakehlds::RulesReply(server)}};
    const std::pair<const char*, fakehlds::SplitForm> forms[] = {
        {"goldsrc", fakehlds::SplitForm::GoldSrc},
        {"source", fakehlds::SplitForm::Source},
        {"source-early", fakehlds::SplitForm::EarlySource}};
    bool ok = true;
    std::uint32_t id = 1;
    for (const auto& [replyName, reply] : replies) {
        for (const auto& [formName, form] : forms) {
            for (const bool compress : {false, true}) {
                // GoldSrc is cut only uncompressed, so each reply gives five files: one for
                // goldsrc and two for each of the Source forms.
                if (compress && form == fakehlds::SplitForm::GoldSrc) {
                    continue;
                }
                // The id advances only for combinations that are written: the players reply uses 1
                // to 5, the rules reply 6 to 10.
                auto parts = fakehlds::SplitReply(reply, form, id++, compress);
                // Last part first, so the assembler has to put the parts in order itself.
                std::reverse(parts.begin(), parts.end());
                // Write stands before ok in the condition, so an earlier failure does not
                // short-circuit it: the remaining seeds are still written, and the exit code tells
                // of the failure.
                ok = Write(out / (std::string(replyName) + "-" + formName +
                                  (compress ? "-compressed" : "")),
                           Input(parts)) &&
                     ok;
            }
        }
    }
    if (argc == 3 && fs::is_directory(argv[2])) {
        for (const auto& folder : fs::directory_iterator(argv[2])) {
            if (!folder.is_directory()) {
                continue;
            }
            std::vector<fs::path> files;
            for (const auto& file : fs::directory_iterator(folder.path())) {
                if (file.path().filename().string().starts_with("packet_")) {
                    files.push_back(file.path());
                }
            }
            // Sorting through reverse iterators leaves the names in descending order, whatever
            // order the directory gave. They compare as text, so packet_2 comes before packet_10.
            std::sort(files.rbegin(), files.rend());
            std::vector<std::string> parts;
            for (const auto& file : files) {
                parts.push_back(ReadFile(file));
            }
            // A folder with fewer than two packets holds no split reply and gives no seed.
            if (parts.size() > 1) {
                ok = Write(out / ("capture-" + folder.path().filename().string()), Input(parts)) &&
                     ok;
            }
        }
    }
    return ok ? 0 : 1;
}
