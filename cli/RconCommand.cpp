/*
 * Runs one command on a server's remote console and prints its output as JSON lines. The arguments
 * are parsed first, then the password is read, then the host is resolved, so a usage mistake is
 * reported before a password is asked for. When no option names the protocol, an information query
 * and, failing that, a TCP connection attempt choose it. The session is then opened, runs the
 * command if opening succeeded, and is closed either way. Results go to stdout, the password
 * prompt to stderr.
 */
#include "cli/RconCommand.h"

#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <optional>

#include "cli/Arguments.h"
#include "cli/Json.h"
#include "query/Packets.h"
#include "query/RconSession.h"
#include "query/TcpStream.h"

namespace vistral::cli {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPasswordVariable = "VISTRAL_RCON_PASSWORD";
// The information query that tells the engine apart, and the TCP try after it.
constexpr auto kInfoWait = 1000ms;
constexpr auto kConnectTry = 1000ms;
// GoldSrc servers that answer the Source information query name this protocol.
constexpr std::uint8_t kGoldSrcInfoProtocol = 48;

// protocol stays empty when neither option was given; RconCommand then calls GuessProtocol.
struct Request {
    HostPort server;
    std::optional<RconProtocol> protocol;
    std::string command;
};

// Options are recognized until the first command word: in "HOST --source say --hi" the command is
// "say --hi". The first plain argument is the server, the next one starts the command.
Request ParseRequest(const std::vector<std::string>& args) {
    Request request;
    std::optional<HostPort> server;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!words.empty()) {
            words.push_back(arg);  // the command is taken as typed, options and all
        } else if (arg == "--source" || arg == "--goldsrc") {
            const RconProtocol protocol =
                arg == "--source" ? RconProtocol::Source : RconProtocol::GoldSrc;
            // Giving the same option twice is accepted; only two different ones conflict.
            if (request.protocol && *request.protocol != protocol) {
                throw UsageError("rcon: --source and --goldsrc exclude each other");
            }
            request.protocol = protocol;
        } else if (arg == "--") {
            // Everything after "--" is the command, so its first word may itself start with "--".
            // The server must stand before it, or the check below finds none.
            words.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        } else if (arg.starts_with("--")) {
            throw UsageError("rcon: unexpected argument " + arg);
        } else if (!server) {
            server = ParseServerArgument(arg, "rcon");
        } else {
            words.push_back(arg);
        }
    }
    if (!server) {
        throw UsageError("rcon: no HOST[:PORT] given");
    }
    if (words.empty()) {
        throw UsageError("rcon: no COMMAND given");
    }
    request.server = *server;
    for (const std::string& word : words) {
        // Words are joined with one space. Quotes the shell removed do not come back: the
        // arguments say and "a b" become say a b.
        request.command += (request.command.empty() ? "" : " ") + word;
    }
    return request;
}

// Typed at a terminal, the password is not shown as it is typed.
class HiddenTyping {
  public:
    // Does nothing unless standard input is a terminal, so a piped password brings no prompt. Only
    // ECHO is cleared, which leaves line editing working, and hidden_ records whether there is a
    // setting to restore.
    HiddenTyping() {
        if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            hidden_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
            std::cerr << "Console password: " << std::flush;
        }
    }
    // The Enter key was not echoed either, so the line break is written here.
    ~HiddenTyping() {
        if (hidden_) {
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
            std::cerr << "\n";
        }
    }
    // A copy would restore the terminal a second time when destroyed.
    HiddenTyping(const HiddenTyping&) = delete;
    HiddenTyping& operator=(const HiddenTyping&) = delete;

  private:
    termios saved_{};
    bool hidden_ = false;
};

// Never from the command line: it would show in every process list.
std::string ReadPassword() {
    // A variable that is set but empty counts as an empty password, and standard input is not
    // read.
    if (const char* value = std::getenv(kPasswordVariable)) {
        return value;
    }
    std::string line;
    bool read = false;
    {
        // The inner block ends the hiding as soon as the line is read, so echo is back before the
        // error below can be thrown.
        const HiddenTyping hidden;
        read = static_cast<bool>(std::getline(std::cin, line));
    }
    // Fails only at end of input with nothing read. An empty line is an empty password, and a last
    // line without a newline is still taken.
    if (!read && line.empty()) {
        throw UsageError(std::string("rcon: no password: set ") + kPasswordVariable +
                         " or give it as one line of standard input");
    }
    // getline removes the "\n" of a "\r\n" ending but leaves the "\r".
    if (line.ends_with('\r')) {
        line.pop_back();
    }
    return line;
}

// The engine by the server's information reply; without one, Source when its
// TCP port takes a connection, else GoldSrc.
RconProtocol GuessProtocol(const Endpoint& server) {
    UdpClient udp;
    udp.Send(server, kEngineInfoQuery);
    bool challenged = false;
    const auto deadline = std::chrono::steady_clock::now() + kInfoWait;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const ReceivedDatagram& d : udp.Receive(Left(deadline))) {
            // The socket may receive datagrams from elsewhere; only the asked server may decide
            // its protocol.
            if (!(d.sender == server)) {
                continue;
            }
            switch (ClassifyReply(d.bytes)) {
                case ReplyKind::GoldSrcInfo:
                    return RconProtocol::GoldSrc;
                case ReplyKind::SourceInfo:
                    // Byte 5 follows the four-byte header and the type letter and holds the
                    // protocol number. The size test keeps the read inside the datagram; a reply
                    // too short to have that byte counts as Source.
                    return d.bytes.size() > 5 &&
                                   static_cast<std::uint8_t>(d.bytes[5]) == kGoldSrcInfoProtocol
                               ? RconProtocol::GoldSrc
                               : RconProtocol::Source;
                case ReplyKind::Challenge:
                    // Answered once: a server that challenges again is not followed.
                    if (const auto challenge = ChallengeOf(d.bytes); challenge && !challenged) {
                        challenged = true;
                        udp.Send(server, EngineInfoQueryWithChallenge(*challenge));
                    }
                    break;
                default:
                    break;
            }
        }
    }
    // Reached when no usable reply came within kInfoWait, so a guess can take about two seconds in
    // all. stop is never set: the attempt ends by its own outcome or its deadline.
    Wakeup wakeup;
    const std::atomic<bool> stop{false};
    TcpStream tcp(wakeup, stop);
    std::string error;
    return tcp.Connect(server, std::chrono::steady_clock::now() + kConnectTry, error) ==
                   TcpStream::Status::Ok
               ? RconProtocol::Source
               : RconProtocol::GoldSrc;
}

// Prints one object per line: "a\n\nb\n" gives "a", "" and "b", with no extra empty line for the
// final newline.
void PrintLines(const std::string& server, std::string_view output) {
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        const std::string_view line = output.substr(0, end);
        std::cout << JsonObject().Text("server", server).Text("line", line).Str() << "\n";
        // Needed for a last line without a newline: npos + 1 wraps to 0, so remove_prefix would
        // drop nothing and the loop would never end.
        if (end == std::string_view::npos) {
            break;
        }
        output.remove_prefix(end + 1);
    }
}

}  // namespace

int RconCommand(const std::vector<std::string>& args) {
    const Request request = ParseRequest(args);
    const std::string password = ReadPassword();
    const auto address = ParseOrResolve(request.server.host);
    if (!address) {
        throw RunError("rcon: cannot resolve " + request.server.host);
    }
    const Endpoint target{*address, request.server.port};
    const RconProtocol protocol = request.protocol ? *request.protocol : GuessProtocol(target);

    auto session = MakeRconSession(protocol, target);
    RconResult result = session->Open(password);
    // When Open fails, its result is kept and reported below; Run is not tried.
    if (result.ok()) {
        result = session->Run(request.command);
    }
    session->Close();
    const std::string server = request.server.Text();
    // Printed before the error check, so output that arrived ahead of a failure still appears.
    PrintLines(server, result.output);
    if (!result.ok()) {
        // The failure is also a JSON line on stdout, so a script reading only that stream sees it.
        std::cout << JsonObject()
                         .Text("server", server)
                         .Text("error", result.message)
                         .Text("kind", RconErrorName(result.error))
                         .Str()
                  << "\n";
        std::cerr << "vistral-query: rcon: " << result.message << "\n";
        return 1;
    }
    return 0;
}

}  // namespace vistral::cli
