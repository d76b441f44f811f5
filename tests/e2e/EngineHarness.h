#pragma once
// The query engine as the program runs it, watched from outside: every datagram
// its listener takes, the rows it stores, fakehlds's counters read once they are
// final, and child processes run with a bound on their time.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "FakeHlds.h"
#include "query/QueryEngine.h"
#include "query/ServerRow.h"
#include "query/StringList.h"
#include "scan/ScanPass.h"

namespace vistral::e2e {

using SteadyClock = std::chrono::steady_clock;

// Polls `done` until it holds or `timeout` has passed; its last answer.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Keeps every players datagram and rules text the listener delivers, and
// whether each came whole.
class RecordingSink : public DetailsSink {
  public:
    void PlayersReceived(std::string datagram, Completeness completeness) override;
    void RulesReceived(std::string rulesText, Completeness completeness) override;
    std::vector<std::string> Players() const;
    std::vector<std::string> Rules() const;
    std::vector<Completeness> PlayersCompleteness() const;
    std::vector<Completeness> RulesCompleteness() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> players_;
    std::vector<std::string> rules_;
    std::vector<Completeness> playersCompleteness_;
    std::vector<Completeness> rulesCompleteness_;
};

// A QueryEngine whose listener reports every datagram it takes.
class TestEngine {
  public:
    // Rows go to `found` when given, else to a list of its own.
    explicit TestEngine(QueryEngine::Echo echo = QueryEngine::Echo::IfAllowed,
                        DetailsSink* sink = nullptr, StringList* found = nullptr);
    ~TestEngine();
    TestEngine(const TestEngine&) = delete;
    TestEngine& operator=(const TestEngine&) = delete;

    QueryEngine& engine() { return engine_; }
    StringList& found() { return found_; }
    void Start() { engine_.Start(); }

    ScanPassResult Pass(const ScanPassInputs& inputs, const std::stop_token& stop = {});

    // Datagrams the listener has taken of `kind`, from `sender` when given.
    std::size_t Seen(ReplyKind kind, std::optional<Endpoint> sender = std::nullopt) const;
    std::size_t SeenInfoReplies() const;
    // The sizes of those datagrams, in the order they came.
    std::vector<std::size_t> SeenSizes(ReplyKind kind, const Endpoint& sender) const;

    // Waits until `infoReplies` server information replies have been taken,
    // every one of them handled and `rows` rows stored; false when that does
    // not happen within `timeout`.
    bool Settle(std::size_t infoReplies, std::size_t rows,
                std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // The stored rows by address, split into their fields.
    std::map<std::string, ServerFields> Rows() const;

  private:
    void Observe(const ReceivedDatagram& datagram, ReplyKind kind);

    StringList ownFound_;
    StringList& found_;
    QueryEngine engine_;
    mutable std::mutex mutex_;
    struct Taken {
        ReplyKind kind;
        Endpoint sender;
        std::size_t size;
    };
    std::vector<Taken> seen_;
    std::size_t sentinels_ = 0;
};

// An endpoint from "a.b.c.d:port".
Endpoint At(std::string_view text);

// One server's counters from a fakehlds stats text: "received", "sent" and
// every request kind.
using ServerCounts = std::map<std::string, std::uint64_t>;
ServerCounts CountsOf(std::string_view stats, std::string_view address);

// The counters of the server that `statsFile` lists as `statsAddress`, once
// every datagram sent to it so far is counted: an unknown request is sent to
// `sendTo` from another socket and waited for (it arrives after all earlier
// ones). `earlierSentinels` is how many such requests the server has counted
// before; the counts leave all of them out.
std::optional<ServerCounts> SettledCounts(const std::filesystem::path& statsFile,
                                          std::string_view statsAddress, const Endpoint& sendTo,
                                          std::uint64_t earlierSentinels = 0);
// The same for a loopback server of `fake`.
std::optional<ServerCounts> SettledCounts(const FakeHlds& fake, std::string_view address,
                                          std::uint64_t earlierSentinels = 0);

// Every field of a row, for a failure message.
std::string Describe(const ServerFields& fields);

struct ProcessResult {
    int status = -1;  // exit status; -1 when it was killed or did not start
    std::string out;
    std::string err;
};

// Runs `argv` (its first element a path, or a name looked up in PATH) with
// `extraEnvironment` ("NAME=value") added, stopping it by its PID when it runs
// longer than `timeout`.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extraEnvironment = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Runs the current test again in a child process: `wrapper` (such as an
// unshare command line) followed by this test binary filtered to this test,
// with `environment` added. Succeeds when the child ran the test and it passed.
::testing::AssertionResult RunThisTestUnder(const std::vector<std::string>& wrapper,
                                            const std::vector<std::string>& environment);

// Runs the current test again in a network namespace of its own (and a PID
// namespace, so nothing outlives it) where loopback is up and every echo
// request is ignored; VISTRAL_ECHO_IGNORED=1 tells the test where it runs.
::testing::AssertionResult RunThisTestWithEchoIgnored();
// True where every echo request is ignored.
bool EchoIgnoredHere();

}  // namespace vistral::e2e
