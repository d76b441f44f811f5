// vistral-query scan and details run as a process against fakehlds: the JSON
// lines they print, the --stats line, and bad command lines that must send
// nothing. The tests in this file own the addresses 127.34.0.0/16.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <regex>
#include <sstream>
#include <thread>

#include "EngineHarness.h"
#include "LossyServer.h"

namespace vistral::e2e {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

ProcessResult Query(std::vector<std::string> args) {
    args.insert(args.begin(), VISTRAL_QUERY_PATH);
    return RunProcess(args, {}, 30s);
}

TEST(EngineCli, ScanPrintsOneJsonLinePerAnsweringServerInOrder) {
    FakeHlds fake(R"(
server 127.34.4.2 goldsrc
name Zulu
map de_inferno
player 3 Dave

server 127.34.2.3 source
name Alpha
map cs_office
os w
secure 1

server 127.34.2.1 goldsrc
name Say "hi" o/
player 1 Eve
player 2 Frank

server 127.34.4.1 silent
server 127.34.3.1 goldsrc
)");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    const ProcessResult run =
        Query({"scan", "--sweep", "127.34.2-4.1-3", "--wait", "300", "--stats"});
    ASSERT_EQ(run.status, 0) << run.err;

    // Every field as printed, up to the ping's value: counts are numbers, flags booleans.
    const std::string expected[] = {
        R"({"type":"m","address":"127.34.2.1:27015","name":"Say \"hi\" o/","map":"de_dust2",)"
        R"("folder":"cstrike","game":"Counter-Strike","protocol":47,"players":2,"max":32,)"
        R"("servertype":"d","os":"l","password":false,"secure":false,"version":"1.1.2.5+",)"
        R"("engine":"1","ping":)",
        R"({"type":"I","address":"127.34.2.3:27015","name":"Alpha","map":"cs_office",)"
        R"("folder":"cstrike","game":"Counter-Strike: Source","protocol":17,"players":0,)"
        R"("max":32,"servertype":"d","os":"w","password":false,"secure":true,)"
        R"("version":"1.0.0.18+","engine":"2","ping":)",
        R"({"type":"m","address":"127.34.4.2:27015","name":"Zulu","map":"de_inferno",)"
        R"("folder":"cstrike","game":"Counter-Strike","protocol":47,"players":1,"max":32,)"
        R"("servertype":"d","os":"l","password":false,"secure":false,"version":"1.1.2.5+",)"
        R"("engine":"1","ping":)",
    };
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), std::size(expected)) << run.out;
    // The ping, then the bots the engine's reply counted (fakehlds: none).
    const std::regex pingEnd(R"(\d+,"bots":0\})");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].substr(0, expected[i].size()), expected[i]);
        EXPECT_TRUE(std::regex_match(lines[i].substr(std::min(expected[i].size(), lines[i].size())),
                                     pingEnd))
            << lines[i];
    }

    // Six targets of two queries; GoldSrc answers both, Source one, silent none.
    const std::vector<std::string> stats = Lines(run.err);
    ASSERT_EQ(stats.size(), 1u) << run.err;
    EXPECT_TRUE(std::regex_match(
        stats[0],
        std::regex(
            R"(\{"sent":12,"received":5,"rows":3,"first_reply_ms":\d+,"last_row_ms":\d+,"dropped":0,"failures":0\})")))
        << stats[0];
}

TEST(EngineCli, DetailsPrintsPlayersRulesAndSummary) {
    constexpr std::string_view kDetails = R"(
player 12 Alice
player -3 Bob the Builder
player 5 Привет
rule mp_timelimit 20
rule mp_friendlyfire 1
rule amxmodx_version 1.9.0
rule amx_nextmap de_inferno
secure 1
os w
)";
    FakeHlds fake("server 127.34.6.1 goldsrc" + std::string(kDetails) +
                  "server 127.34.6.2 source\nchallenge 12340078" + std::string(kDetails));
    ASSERT_TRUE(fake.ready()) << fake.Errors();

    const std::string players =
        R"("players":[{"name":"Alice","frags":12},{"name":"Bob the Builder","frags":-3},)"
        R"({"name":"Привет","frags":5}],)";
    const std::string rules =
        R"("rules":[{"name":"mp_timelimit","value":"20"},{"name":"mp_friendlyfire","value":"1"},)"
        R"({"name":"amxmodx_version","value":"1.9.0"},{"name":"amx_nextmap","value":"de_inferno"}],)";
    const std::string summary =
        R"("summary":{"game":"GAME;  Map: de_dust2;  Next: de_inferno","limits":"20 min",)"
        R"("friendlyfire":"Yes","addons":"AMXX v1.9.0; ","anticheat":" Valve's Security Module.",)"
        R"("version":"VERSION"},"partial":false})";
    struct Case {
        std::string_view server;
        std::string_view game;
        std::string_view version;
    };
    const Case cases[] = {
        {"127.34.6.1:27015", "Counter-Strike", "v1.1.2.5+ Windows, Dedicated (Protocol v47)"},
        {"127.34.6.2:27015", "Counter-Strike: Source",
         "v1.0.0.18+ Windows, Dedicated (Protocol v17)"},
        // The port left out is the game's default.
        {"127.34.6.2", "Counter-Strike: Source", "v1.0.0.18+ Windows, Dedicated (Protocol v17)"},
    };
    for (const Case& c : cases) {
        const ProcessResult run = Query({"details", std::string(c.server), "--wait", "5000"});
        ASSERT_EQ(run.status, 0) << c.server << "\n" << run.err;
        std::string expected = "{" + players + rules + summary + "\n";
        expected.replace(expected.find("GAME"), 4, c.game);
        expected.replace(expected.find("VERSION"), 7, c.version);
        EXPECT_EQ(run.out, expected) << c.server;
    }
}

// What came of a split reply that lost a part is printed, and said to be partial.
TEST(EngineCli, DetailsSaysWhenAReplyCameIncomplete) {
    LossyServer server("127.34.7.1");
    ASSERT_TRUE(server.bound());
    const ProcessResult run = Query({"details", "127.34.7.1:27015", "--wait", "3000"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, ::testing::HasSubstr(R"("partial":true})"));
    EXPECT_THAT(run.out, ::testing::HasSubstr(R"({"name":"Player 0","frags":0})"));
    // Two of three parts: the players wholly inside them, not all 40.
    const std::size_t shown =
        static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '{')) - 2;
    EXPECT_GT(shown, 10u);
    EXPECT_LT(shown, 40u);
}

std::size_t Count(const std::string& text, std::string_view what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// Big servers' players and rules, split (shuffled, compressed), shown whole.
TEST(EngineCli, DetailsShowsEveryPlayerAndRuleOfBigServers) {
    FakeHlds fake(R"(
server 127.34.9.1 goldsrc
split_order reverse
fill_players 64
fill_rules 200

server 127.34.9.2 source
split source
compress 1
split_size 400
split_order shuffle
fill_players 64
fill_rules 200
)");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    for (const std::string_view server : {"127.34.9.1:27015", "127.34.9.2:27015"}) {
        const ProcessResult run = Query({"details", std::string(server), "--wait", "5000"});
        ASSERT_EQ(run.status, 0) << server << "\n" << run.err;
        EXPECT_EQ(Count(run.out, R"({"name":"Player )"), 64u) << server;
        EXPECT_EQ(Count(run.out, R"({"name":"sv_big_rule_)"), 200u) << server;
        EXPECT_NE(run.out.find(R"({"name":"sv_big_rule_200","value":"value 200"}])"),
                  std::string::npos)
            << server;
    }
}

TEST(EngineCli, BadArgumentsExitWith2AndSendNothing) {
    FakeHlds fake("server 127.34.8.1 goldsrc\n");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    const std::vector<std::vector<std::string>> cases = {
        {"scan"},
        {"scan", "--sweep", "127.34.8"},
        {"scan", "--sweep", "127.34.8-8..1-1"},
        {"scan", "--sweep", "127.34.8-8.1-300"},
        {"scan", "--sweep", "127.34.8-8.1-1", "--broadcast"},
        {"scan", "--sweep", "127.34.8-8.1-1", "--wait", "-5"},
        {"scan", "--sweep", "127.34.8-8.1-1", "--wait"},
        {"scan", "--sweep", "127.34.8-8.1-1", "--frobnicate"},
        {"details"},
        {"details", "127.34.8.1:0"},
        {"details", "127.34.8.1:27015", "--wait", "soon"},
        {"details", "127.34.8.1:27015", "127.34.8.1:27016"},
    };
    for (const auto& args : cases) {
        const ProcessResult run = Query(args);
        const std::string shown = ::testing::PrintToString(args);
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_THAT(run.err, ::testing::StartsWith("vistral-query: ")) << shown;
        EXPECT_THAT(run.err, ::testing::HasSubstr("usage:")) << shown;
        EXPECT_EQ(run.out, "") << shown;
    }
    // A failure while running: its own message, no usage, exit 1, nothing sent.
    const std::vector<std::pair<std::vector<std::string>, std::string>> failures = {
        {{"scan", "--monitor", "/nonexistent/watch-list.txt"},
         "vistral-query: --monitor: cannot read /nonexistent/watch-list.txt\n"},
        {{"details", "name.invalid:27015"},
         "vistral-query: details: cannot resolve name.invalid\n"},
        // The test's namespace has only loopback: no route to broadcast on.
        {{"scan", "--broadcast"},
         "vistral-query: --broadcast: cannot send to 255.255.255.255: Network is unreachable\n"},
    };
    for (const auto& [args, message] : failures) {
        const ProcessResult run = Query(args);
        const std::string shown = ::testing::PrintToString(args);
        EXPECT_EQ(run.status, 1) << shown;
        EXPECT_EQ(run.err, message) << shown;
        EXPECT_EQ(run.out, "") << shown;
    }
    auto counts = SettledCounts(fake, "127.34.8.1:27015");
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->at("received"), 0u);

    // The same targets on a good command line do reach the server.
    ASSERT_EQ(Query({"scan", "--sweep", "127.34.8-8.1-1", "--wait", "0"}).status, 0);
    counts = SettledCounts(fake, "127.34.8.1:27015", 1);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->at("received"), 2u);
}

// Empty lists and a summary of empty texts would read as a server without
// players or rules.
TEST(EngineCli, DetailsOfASilentServerExitWith1) {
    FakeHlds fake("server 127.34.9.1 silent\n");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    const ProcessResult run = Query({"details", "127.34.9.1", "--wait", "300"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "vistral-query: details: no players or rules reply from 127.34.9.1:27015 within "
              "300 ms\n");
    // It was asked: silence, not a bad command line.
    const auto counts = SettledCounts(fake, "127.34.9.1:27015");
    ASSERT_TRUE(counts);
    EXPECT_GT(counts->at("received"), 0u);
}

// Once its wait is over the scan ends: the stop wakes the threads that wait on
// their sockets rather than leaving them to a timeout of their own.
TEST(EngineCli, AScanEndsPromptlyAfterItsWait) {
    FakeHlds fake("server 127.34.10.1 goldsrc\nserver 127.34.11.1 silent\n");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    struct Case {
        const char* sweep;
        int waitMs;
    };
    // An answering server, and a silent one: nothing read to wake the reader.
    for (const Case c : {Case{"127.34.10-10.1-1", 0}, Case{"127.34.11-11.1-1", 100}}) {
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const ProcessResult scan =
                Query({"scan", "--sweep", c.sweep, "--wait", std::to_string(c.waitMs)});
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            ASSERT_EQ(scan.status, 0) << scan.err;
            // Padded by the listener's 500 ms receive timeout it took up to
            // 500 ms more than its wait.
            EXPECT_LT(took.count(), c.waitMs + 400) << c.sweep << " run " << run;
        }
    }
}

}  // namespace
}  // namespace vistral::e2e
