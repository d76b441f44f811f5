/*
 * Drives the query engine in-process and checks what it took, gave to its sink and put in its
 * rows, without guessing at delays. The engine's listener reports datagrams to an observer that
 * records them under a mutex, while test threads poll those records. Settling rests on a sentinel
 * datagram: once the receiver has counted one sent after the traffic of interest, that earlier
 * traffic has been handled. The same idea settles the fake server's counters, read from its stats
 * file. The rest runs child processes, including the current test again inside fresh namespaces.
 */
#include "EngineHarness.h"

#include "Requests.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "LoopbackClient.h"

extern char** environ;

namespace vistral::e2e {
namespace {

using namespace std::chrono_literals;

// An unknown request to fakehlds, an unknown reply to the engine.
constexpr std::string_view kSentinel = "\xFF\xFF\xFF\xFFsentinel";

// The totals, then a counter per request kind, named as fakehlds names them.
std::vector<std::string_view> CounterNames() {
    std::vector<std::string_view> names{"received", "sent"};
    // Relies on the kinds being numbered from 0 without gaps up to kRequestKindCount.
    for (std::size_t kind = 0; kind < fakehlds::kRequestKindCount; ++kind) {
        names.push_back(fakehlds::KindName(static_cast<fakehlds::RequestKind>(kind)));
    }
    return names;
}

std::string ReadText(const std::filesystem::path& path) {
    // A file that does not exist yet reads as empty text, so pollers can simply try again.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IsInfoReply(ReplyKind kind) {
    return kind == ReplyKind::SourceInfo || kind == ReplyKind::GoldSrcInfo ||
           kind == ReplyKind::InfoString;
}

}  // namespace

// The condition is checked at least once, even when the timeout is zero or negative, and once more
// at the deadline. It is not called again after returning true, which the waitpid conditions below
// need: a child can be reaped only once.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = SteadyClock::now() + timeout;
    while (!done()) {
        if (SteadyClock::now() >= deadline) {
            return done();
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

void RecordingSink::PlayersReceived(std::string datagram, Completeness completeness) {
    // One lock covers both pushes, so entry i of the completeness list belongs to datagram i.
    const std::lock_guard lock(mutex_);
    players_.push_back(std::move(datagram));
    playersCompleteness_.push_back(completeness);
}

void RecordingSink::RulesReceived(std::string rulesText, Completeness completeness) {
    const std::lock_guard lock(mutex_);
    rules_.push_back(std::move(rulesText));
    rulesCompleteness_.push_back(completeness);
}

std::vector<Completeness> RecordingSink::PlayersCompleteness() const {
    const std::lock_guard lock(mutex_);
    return playersCompleteness_;
}

std::vector<Completeness> RecordingSink::RulesCompleteness() const {
    const std::lock_guard lock(mutex_);
    return rulesCompleteness_;
}

std::vector<std::string> RecordingSink::Players() const {
    const std::lock_guard lock(mutex_);
    return players_;
}

std::vector<std::string> RecordingSink::Rules() const {
    const std::lock_guard lock(mutex_);
    return rules_;
}

TestEngine::TestEngine(QueryEngine::Echo echo, DetailsSink* sink, StringList* found)
    : found_(found ? *found : ownFound_), engine_(found_, sink, echo) {
    // The observer captures this, so the object must stay at its address while the engine can call
    // it.
    engine_.Listen().SetObserver(
        [this](const ReceivedDatagram& datagram, ReplyKind kind) { Observe(datagram, kind); });
}

TestEngine::~TestEngine() {
    // Stopped here, before the members go, because the observer still uses the mutex and the
    // records.
    engine_.Stop();
}

ScanPassResult TestEngine::Pass(const ScanPassInputs& inputs, const std::stop_token& stop) {
    return RunScanPass(inputs, engine_.Udp(), engine_.Clock(), stop);
}

void TestEngine::Observe(const ReceivedDatagram& datagram, ReplyKind kind) {
    const std::lock_guard lock(mutex_);
    // Sentinels are counted apart and kept out of seen_, so settling does not change what Seen and
    // SeenSizes report.
    if (datagram.bytes == kSentinel) {
        ++sentinels_;
        return;
    }
    seen_.push_back(Taken{kind, datagram.sender, datagram.bytes.size()});
}

std::size_t TestEngine::Seen(ReplyKind kind, std::optional<Endpoint> sender) const {
    const std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(seen_.begin(), seen_.end(), [&](const Taken& t) {
        // Without a sender, replies of this kind from all senders count.
        return t.kind == kind && (!sender || t.sender == *sender);
    }));
}

std::size_t TestEngine::SeenInfoReplies() const {
    const std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(
        seen_.begin(), seen_.end(), [](const Taken& t) { return IsInfoReply(t.kind); }));
}

// Sizes keep the order in which the datagrams were handled, so a caller can tell a reply's full
// parts from its shorter last one.
std::vector<std::size_t> TestEngine::SeenSizes(ReplyKind kind, const Endpoint& sender) const {
    const std::lock_guard lock(mutex_);
    std::vector<std::size_t> sizes;
    for (const Taken& t : seen_) {
        if (t.kind == kind && t.sender == sender) {
            sizes.push_back(t.size);
        }
    }
    return sizes;
}

bool TestEngine::Settle(std::size_t infoReplies, std::size_t rows,
                        std::chrono::milliseconds timeout) {
    // One deadline is shared by the three waits: if the first takes 2 s of a 5 s timeout, the
    // others have 3 s left between them.
    const auto deadline = SteadyClock::now() + timeout;
    const auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    };
    if (!WaitUntil([&] { return SeenInfoReplies() >= infoReplies; }, left())) {
        return false;
    }
    // The listener handles one datagram after the other, so once it has taken a
    // datagram sent after the replies, it has handed every reply on.
    std::size_t wanted = 0;
    {
        const std::lock_guard lock(mutex_);
        // Taken before sending: with 2 sentinels seen so far, the wait below ends at 3. The lock
        // is released before waiting, since Observe needs it to count.
        wanted = sentinels_ + 1;
    }
    LoopbackClient client;
    client.Send("127.0.0.1:" + std::to_string(engine_.Udp().LocalPort()), kSentinel);
    const auto sentinelSeen = [&] {
        const std::lock_guard lock(mutex_);
        return sentinels_ >= wanted;
    };
    // Rows are checked only after the sentinel. Before it, the row stage could look idle merely
    // because a reply had not reached it yet.
    return WaitUntil(sentinelSeen, left()) &&
           WaitUntil([&] { return engine_.Rows().Idle() && found_.Size() >= rows; }, left());
}

std::map<std::string, ServerFields> TestEngine::Rows() const {
    std::map<std::string, ServerFields> rows;
    for (const std::string& row : found_.Snapshot()) {
        ServerFields fields = SplitServerRow(row);
        // The key is built before the fields are moved from, as a pair constructs its first member
        // first. If two rows share an address, the earlier one stays.
        rows.emplace(fields[Field::Address], std::move(fields));
    }
    return rows;
}

Endpoint At(std::string_view text) {
    const std::size_t colon = text.find(':');
    in_addr address{};
    inet_pton(AF_INET, std::string(text.substr(0, colon)).c_str(), &address);
    // Expects "a.b.c.d:port". The address stays in network byte order while the port is in host
    // order, so socket code must still apply htons to it.
    return Endpoint{address.s_addr,
                    static_cast<std::uint16_t>(std::stoi(std::string(text.substr(colon + 1))))};
}

ServerCounts CountsOf(std::string_view stats, std::string_view address) {
    ServerCounts counts;
    for (const std::string_view counter : CounterNames()) {
        if (const auto value = StatsCount(stats, address, counter)) {
            // A counter absent from the stats is left out rather than set to 0, so at() on it
            // throws.
            counts.emplace(counter, *value);
        }
    }
    return counts;
}

std::optional<ServerCounts> SettledCounts(const std::filesystem::path& statsFile,
                                          std::string_view statsAddress, const Endpoint& sendTo,
                                          std::uint64_t earlierSentinels) {
    UdpClient udp;
    if (!udp.Send(sendTo, kSentinel)) {
        return std::nullopt;
    }
    std::string stats;
    const bool counted = WaitUntil(
        [&] {
            stats = ReadText(statsFile);
            // The server counts a sentinel under "other". With 2 earlier sentinels the wait ends
            // at 3, so each further call for the same server must pass the number already sent.
            return StatsCount(stats, statsAddress, "other").value_or(0) > earlierSentinels;
        },
        3s);
    if (!counted) {
        return std::nullopt;
    }
    ServerCounts counts = CountsOf(stats, statsAddress);
    // Takes the sentinels out again: after the third one, received 7 and other 3 become 4 and 0.
    // Tests then see only the engine's traffic.
    counts["received"] -= earlierSentinels + 1;
    counts["other"] -= earlierSentinels + 1;
    return counts;
}

std::optional<ServerCounts> SettledCounts(const FakeHlds& fake, std::string_view address,
                                          std::uint64_t earlierSentinels) {
    return SettledCounts(fake.directory() / "stats.json", address, At(address), earlierSentinels);
}

std::string Describe(const ServerFields& fields) {
    std::string text;
    for (const std::string& field : fields.texts) {
        // Brackets keep empty fields visible: a, nothing, b gives [a][][b].
        text += "[" + field + "]";
    }
    return text;
}

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extraEnvironment,
                         std::chrono::milliseconds timeout) {
    ProcessResult result;
    std::string pattern = std::filesystem::temp_directory_path() / "engine-e2e-run-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real directory name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        return result;
    }
    const std::filesystem::path directory = pattern;
    const std::string outPath = directory / "stdout";
    const std::string errPath = directory / "stderr";

    // The spawn call wants mutable char pointers, hence the copy. Pointers are taken only once the
    // strings are all in place, because growing the vector could move them.
    std::vector<std::string> args = argv;
    std::vector<char*> argPointers;
    for (std::string& arg : args) {
        argPointers.push_back(arg.data());
    }
    argPointers.push_back(nullptr);
    // Extra variables come first, so a lookup that takes the first match, as getenv does, prefers
    // them to inherited ones.
    std::vector<std::string> environment(extraEnvironment);
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.emplace_back(*variable);
    }
    std::vector<char*> envPointers;
    for (std::string& variable : environment) {
        envPointers.push_back(variable.data());
    }
    envPointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Output goes to files, not pipes: the parent only polls for the exit, and a full pipe would
    // block a talkative child until the timeout.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argPointers.data(),
                                     envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0) {
        int status = 0;
        const bool ended =
            WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout);
        // A child that ran out of time leaves result.status at its default, even if it then exits
        // with 0 on SIGTERM. The same holds for a failed spawn or death by signal.
        if (!ended) {
            // SIGTERM lets a wrapper script stop what it started; SIGKILL if it lingers.
            kill(pid, SIGTERM);
            if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 5s)) {
                kill(pid, SIGKILL);
                // Blocks until the killed child is reaped, so no zombie is left and its output
                // files are final when read.
                waitpid(pid, &status, 0);
            }
        } else if (WIFEXITED(status)) {
            result.status = WEXITSTATUS(status);
        }
    }
    result.out = ReadText(outPath);
    result.err = ReadText(errPath);
    std::error_code ignored;
    // The error_code overload keeps a failed cleanup from throwing away the result.
    std::filesystem::remove_all(directory, ignored);
    return result;
}

::testing::AssertionResult RunThisTestUnder(const std::vector<std::string>& wrapper,
                                            const std::vector<std::string>& environment) {
    // Must be called from inside a running test; elsewhere there is no current test info.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::vector<std::string> argv = wrapper;
    // Resolved here because in the child /proc/self/exe would name the wrapper's own program.
    argv.push_back(std::filesystem::read_symlink("/proc/self/exe"));
    argv.push_back(std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name());
    const ProcessResult run = RunProcess(argv, environment, 90s);
    // Exit status 0 is not enough: a run whose test was skipped also exits with 0, but reports 0
    // tests passed.
    if (run.status == 0 && run.out.find("[  PASSED  ] 1 test.") != std::string::npos) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "the test in its own namespace exited with " << run.status << "\n--- stdout\n"
           << run.out << "--- stderr\n"
           << run.err;
}

::testing::AssertionResult RunThisTestWithEchoIgnored() {
    std::vector<std::string> wrapper{"unshare"};
    // An ordinary user needs to be mapped to root in a new user namespace to create the other
    // namespaces and change the setting.
    if (getuid() != 0) {
        wrapper.emplace_back("--map-root-user");
    }
    // A new network namespace starts with loopback down and has its own echo setting, so the
    // host's stays as it was. The last "sh" becomes $0, which makes the test binary appended later
    // $1, the start of "$@". With --kill-child, ending unshare on a timeout also ends the test
    // under it.
    for (const char* arg :
         {"--net", "--pid", "--kill-child", "--", "sh", "-c",
          "ip link set lo up && echo 1 > /proc/sys/net/ipv4/icmp_echo_ignore_all && exec \"$@\"",
          "sh"}) {
        wrapper.emplace_back(arg);
    }
    return RunThisTestUnder(wrapper, {"VISTRAL_ECHO_IGNORED=1"});
}

bool EchoIgnoredHere() {
    std::ifstream in("/proc/sys/net/ipv4/icmp_echo_ignore_all");
    int ignored = 0;
    // A missing or unreadable setting counts as not ignored.
    return in >> ignored && ignored == 1;
}

}  // namespace vistral::e2e
