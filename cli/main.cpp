// vistral-query: the query engine on the command line.

#include <iostream>
#include <string>
#include <vector>

#include "Arguments.h"
#include "DecodeCommand.h"

namespace {

constexpr const char* kUsage =
    "usage: vistral-query decode [--from HOST:PORT] FILE...\n"
    "  decode   print each file, one reply datagram, as one JSON line\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace vistral::cli;
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.empty()) {
            throw UsageError("no command given");
        }
        const std::string& command = args[0];
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        if (command == "decode") {
            return DecodeCommand(rest);
        }
        if (command == "--help" || command == "-h") {
            std::cout << kUsage;
            return 0;
        }
        throw UsageError("unknown command " + command);
    } catch (const UsageError& error) {
        std::cerr << "vistral-query: " << error.what() << "\n" << kUsage;
        return 2;
    }
}
