/*
 * Runs fakehlds as a child process on a temporary directory and gathers what it reports: the ready
 * line through a pipe on its stdout, and its errors, ready file and counters through files in that
 * directory. The constructor writes the config, spawns the child and waits for the ready line; a
 * step that fails there leaves ready_ false for the test to check. WaitForExit and Stop share
 * status_, which keeps the exit status once the child is reaped. The destructor stops the child
 * before it deletes the directory. StatsCount and MapNow work without the class, on a stats text
 * and over UDP.
 */
#include "FakeHlds.h"

#include <arpa/inet.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <thread>

#include "query/Packets.h"
#include "query/ServerInfo.h"
#include "query/UdpClient.h"

extern char** environ;

namespace vistral::e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto kReadyTimeout = 5s;
constexpr auto kStatsTimeout = 3s;
constexpr auto kStopTimeout = 5s;
constexpr auto kPollStep = 5ms;

// A file that does not exist yet reads as empty text, so WaitForStats can poll for it without a
// special case.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Takes the first quoted key followed by a colon and exactly one space, then parses the digits
// after it, so `"sent": 12,` gives 12. A missing key, a non-digit or a value past 64 bits gives
// nullopt.
std::optional<std::uint64_t> NumberAfter(std::string_view text, std::string_view key) {
    const std::string needle = "\"" + std::string(key) + "\": ";
    const std::size_t at = text.find(needle);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const char* first = text.data() + at + needle.size();
    std::uint64_t value = 0;
    if (std::from_chars(first, text.data() + text.size(), value).ec != std::errc{}) {
        return std::nullopt;
    }
    return value;
}

// Reads from `fd` until a line "ready ..." arrives, the pipe closes or time runs out.
bool AwaitReadyLine(int fd) {
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + kReadyTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) {
            continue;
        }
        char buffer[256];
        const ssize_t size = read(fd, buffer, sizeof buffer);
        if (size <= 0) {
            return false;  // it exited before binding
        }
        seen.append(buffer, static_cast<std::size_t>(size));
        // One read may bring half a line, such as "rea", so the text is gathered until it holds a
        // newline.
        if (seen.starts_with("ready ") && seen.find('\n') != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

FakeHlds::FakeHlds(std::string_view config, std::vector<std::string> extraArgs) {
    std::string pattern = std::filesystem::temp_directory_path() / "fakehlds-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return;
    }
    directory_ = pattern;
    // The temporary stream closes at the end of this statement, so the config is written out
    // before the child starts.
    std::ofstream(directory_ / "servers.cfg", std::ios::binary) << config;

    const std::string stats = directory_ / "stats.json";
    const std::string ready = directory_ / "ready";
    std::vector<std::string> args{FAKEHLDS_PATH, "--stats", stats, "--stats-interval",
                                  "5",           "--ready", ready};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    args.push_back(directory_ / "servers.cfg");
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    int pipeFds[2];
    // Close-on-exec drops both pipe ends in the child, while the copy that dup2 makes on its
    // stdout stays open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return;
    }
    const std::string errors = directory_ / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int spawned = posix_spawn(&pid_, FAKEHLDS_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this end closed, the child's exit ends the stream and AwaitReadyLine gets a read of 0
    // instead of waiting out its deadline.
    close(pipeFds[1]);
    stdout_ = pipeFds[0];
    if (spawned != 0) {
        pid_ = -1;
        return;
    }
    ready_ = AwaitReadyLine(stdout_);
}

FakeHlds::~FakeHlds() {
    Stop();
    if (stdout_ >= 0) {
        close(stdout_);
    }
    if (!directory_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
}

std::string FakeHlds::Errors() const {
    return ReadText(directory_ / "stderr.txt");
}

std::string FakeHlds::ReadyFile() const {
    return ReadText(directory_ / "ready");
}

std::optional<int> FakeHlds::WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status_ && pid_ > 0) {
        int status = 0;
        // A child can be reaped just once, so the result is kept in status_; an end by signal is
        // stored as -1.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        } else if (std::chrono::steady_clock::now() >= deadline) {
            break;
        } else {
            std::this_thread::sleep_for(kPollStep);
        }
    }
    return status_;
}

int FakeHlds::Stop() {
    // kill with -1 would signal every process the user may signal, so a child that did not start
    // must not get past here.
    if (pid_ <= 0) {
        return -1;
    }
    // Once the child is reaped its PID may belong to another process, so a known status means no
    // signal is sent.
    if (!status_) {
        kill(pid_, SIGTERM);
        if (!WaitForExit(kStopTimeout)) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            status_ = -1;
        }
    }
    return *status_;
}

std::string FakeHlds::WaitForStats(std::uint64_t received) const {
    const auto deadline = std::chrono::steady_clock::now() + kStatsTimeout;
    std::string stats = ReadText(directory_ / "stats.json");
    // A missing counter counts as 0. On timeout the last text read is returned as it is, so the
    // caller must still check the numbers.
    while (NumberAfter(stats, "received").value_or(0) < received &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kPollStep);
        stats = ReadText(directory_ / "stats.json");
    }
    return stats;
}

std::optional<std::uint64_t> StatsCount(std::string_view stats, std::string_view address,
                                        std::string_view counter) {
    // The closing quote keeps port 2701 from matching 27015.
    const std::size_t at = stats.find("{\"address\": \"" + std::string(address) + "\"");
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    // Cutting the text at the line end keeps a counter of the next server from being taken for
    // this one's; with no newline, substr runs to the end.
    const std::string_view line = stats.substr(at, stats.find('\n', at) - at);
    return NumberAfter(line, counter);
}

std::string MapNow(const std::string& dotted, std::uint16_t port) {
    in_addr host{};
    inet_pton(AF_INET, dotted.c_str(), &host);
    const Endpoint server{host.s_addr, port};
    UdpClient udp;
    udp.Send(server, kEngineInfoQuery);
    // The query is sent once; 20 rounds with a limit of 100 ms make up the two seconds. Datagrams
    // that do not decode are skipped.
    for (int tries = 0; tries < 20; ++tries) {
        for (const ReceivedDatagram& d : udp.Receive(std::chrono::milliseconds(100))) {
            if (auto fields = DecodeServerInfo(d.bytes, d.sender.Text())) {
                return (*fields)[Field::Map];
            }
        }
    }
    return "(no reply)";
}

}  // namespace vistral::e2e
