// vistral-query: the query engine on the command line.

#include <malloc.h>

#include <exception>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/DecodeCommand.h"
#include "cli/DetailsCommand.h"
#include "cli/EngineRun.h"
#include "cli/PlayersCommand.h"
#include "cli/RconCommand.h"
#include "cli/ScanCommand.h"
#include "vistral/Version.h"

namespace {

constexpr const char* kUsage =
    "usage: vistral-query decode [--from HOST[:PORT]] [--parts] FILE...\n"
    "       vistral-query scan (--sweep A.B.C1-C2.D1-D2 | --broadcast | --monitor FILE)\n"
    "                          [--wait MS] [--stats]\n"
    "       vistral-query details HOST[:PORT] [--wait MS] [--stats]\n"
    "       vistral-query players HOST[:PORT]... [--find TEXT] [--wait MS]\n"
    "       vistral-query rcon HOST[:PORT] [--source|--goldsrc] COMMAND...\n"
    "       vistral-query --version\n"
    "  decode   print each file (- for standard input), one reply datagram, as one\n"
    "           JSON line; with --parts the files are the parts of one split reply,\n"
    "           printed as one line\n"
    "  scan     run one scan pass, collect replies for --wait ms (default 1000),\n"
    "           print one JSON line per server\n"
    "  details  ask one server for its players and rules, print them as JSON\n"
    "  players  ask each server for its players, print one JSON line per player\n"
    "           whose name holds --find TEXT (case ignored); --wait ms is each\n"
    "           server's time (default 1000)\n"
    "  rcon     run COMMAND on the server's remote console, print one JSON line\n"
    "           per output line; the password is read from VISTRAL_RCON_PASSWORD,\n"
    "           else one line of standard input, and crosses the LAN in the clear;\n"
    "           the protocol is guessed from the server's reply unless given\n"
    "The port defaults to 27015.\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace vistral::cli;
    // The command line's threads hand rows from one to the next: one malloc
    // arena reuses the room they free, where one per thread would hold room
    // that another thread's rows cannot use.
    mallopt(M_ARENA_MAX, 1);
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.empty()) {
            throw UsageError("no command given");
        }
        const std::string command = args[0];
        // Moved, not copied: a player search may name tens of thousands of servers.
        const std::vector<std::string> rest(std::make_move_iterator(args.begin() + 1),
                                            std::make_move_iterator(args.end()));
        std::vector<std::string>().swap(args);
        if (command == "decode") {
            return DecodeCommand(rest);
        }
        if (command == "scan") {
            return ScanCommand(rest);
        }
        if (command == "details") {
            return DetailsCommand(rest);
        }
        if (command == "players") {
            return PlayersCommand(rest);
        }
        if (command == "rcon") {
            return RconCommand(rest);
        }
        if (command == "--help" || command == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (command == "--version") {
            std::cout << "vistral-query " VISTRAL_VERSION "\n";
            return 0;
        }
        throw UsageError("unknown command " + command);
    } catch (const UsageError& error) {
        std::cerr << "vistral-query: " << error.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& error) {
        // A failure while running (the engine's too) is no fault of the command
        // line: no usage text.
        std::cerr << "vistral-query: " << error.what() << "\n";
        return 1;
    }
}
