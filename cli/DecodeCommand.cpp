#include "cli/DecodeCommand.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

#include "cli/Arguments.h"
#include "cli/ReplyJson.h"
#include "query/SplitAssembler.h"

namespace vistral::cli {
namespace {

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        return std::nullopt;
    }
    try {
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad()) {
            return std::nullopt;
        }
        return bytes;
    } catch (const std::ios_base::failure&) {
        return std::nullopt;  // a directory, for one
    }
}

// The files are the datagrams of one split reply, in any order: one JSON line
// for the whole reply.
int DecodeParts(const std::vector<std::string>& files, const std::string& sender) {
    std::vector<std::string> datagrams;
    for (const std::string& path : files) {
        auto datagram = ReadFile(path);
        if (!datagram) {
            std::cerr << "vistral-query: cannot read " << path << "\n";
            return 1;
        }
        datagrams.push_back(std::move(*datagram));
    }
    const auto whole =
        SplitAssembler::Join(std::vector<std::string_view>(datagrams.begin(), datagrams.end()));
    if (!whole) {
        std::cerr << "vistral-query: the parts do not make one whole reply\n";
        return 1;
    }
    std::cout << DatagramJson(*whole, sender) << "\n";
    return 0;
}

}  // namespace

int DecodeCommand(const std::vector<std::string>& args) {
    std::string sender = "127.0.0.1:27015";
    std::vector<std::string> files;
    bool parts = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--from") {
            if (i + 1 == args.size()) {
                throw UsageError("--from needs HOST:PORT");
            }
            const auto from = ParseHostPort(args[++i]);
            if (!from) {
                throw UsageError("--from: not HOST:PORT: " + args[i]);
            }
            sender = from->Text();
        } else if (args[i] == "--parts") {
            parts = true;
        } else if (args[i].starts_with("--")) {
            throw UsageError("decode: unknown option " + args[i]);
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.empty()) {
        throw UsageError("decode: no FILE given");
    }
    if (parts) {
        return DecodeParts(files, sender);
    }
    int status = 0;
    for (const std::string& path : files) {
        const auto datagram = ReadFile(path);
        if (!datagram) {
            std::cerr << "vistral-query: cannot read " << path << "\n";
            status = 1;
            continue;
        }
        std::cout << DatagramJson(*datagram, sender) << "\n";
    }
    return status;
}

}  // namespace vistral::cli
