/*
 * Prints datagrams read from files as JSON lines. DecodeCommand reads all its arguments first,
 * then either decodes file by file or hands the whole list to DecodeParts, which joins the files
 * into one reply. Both ways read through ReadFile and pass the same sender address on to the JSON.
 * An unreadable file ends the joined way at once, while the other way reports it and goes on.
 */
#include "cli/DecodeCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>

#include "cli/Arguments.h"
#include "cli/Json.h"
#include "cli/ReplyJson.h"
#include "query/SplitAssembler.h"

namespace vistral::cli {
namespace {

// An empty file has bytes, of length zero; only a failed open or read leaves them out, with the
// reason in error.
struct FileBytes {
    std::optional<std::string> bytes;
    std::string error;  // why there are none
};

// The whole file, or standard input for "-".
FileBytes ReadFile(const std::string& path) {
    std::FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        return {std::nullopt, std::strerror(errno)};
    }
    std::string bytes;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        bytes.append(buffer, got);
    }
    // errno is saved before fclose, which may change it, and ferror cannot be asked once the
    // stream is closed.
    const int error = std::ferror(in) ? errno : 0;  // a directory, for one
    if (in != stdin) {
        std::fclose(in);
    }
    if (error != 0) {
        return {std::nullopt, std::strerror(error)};
    }
    return {std::move(bytes), {}};
}

// The files are the datagrams of one split reply, in any order: one JSON line
// for the whole reply.
int DecodeParts(const std::vector<std::string>& files, const std::string& sender) {
    std::vector<std::string> datagrams;
    for (const std::string& path : files) {
        FileBytes datagram = ReadFile(path);
        if (!datagram.bytes) {
            std::cerr << "vistral-query: cannot read " << path << ": " << datagram.error << "\n";
            return 1;
        }
        datagrams.push_back(std::move(*datagram.bytes));
    }
    // The views point into datagrams, so that vector has to stay alive and unchanged while they
    // are joined.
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
    // Nothing is read until this loop ends, so --from and --parts apply to all files, even those
    // named before them. A lone "-" does not start with "--" and so is taken as a file.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--from") {
            if (i + 1 == args.size()) {
                throw UsageError("--from needs HOST[:PORT]");
            }
            sender = ParseServerArgument(args[++i], "--from").Text();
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
    // Once set to 1 it stays so: of three files with the second unreadable, three lines are
    // printed and the exit status is 1.
    int status = 0;
    for (const std::string& path : files) {
        JsonObject line;
        line.Text("file", path);
        const FileBytes datagram = ReadFile(path);
        if (!datagram.bytes) {
            // An error line keeps one line per file, so no file goes missing unseen.
            const std::string message = "cannot read " + path + ": " + datagram.error;
            std::cout << line.Text("error", message).Str() << "\n";
            std::cerr << "vistral-query: " << message << "\n";
            status = 1;
            continue;
        }
        std::cout << line.Members(DatagramJson(*datagram.bytes, sender)).Str() << "\n";
    }
    return status;
}

}  // namespace vistral::cli
