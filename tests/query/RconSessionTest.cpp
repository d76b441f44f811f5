// The console sessions against fakehlds over loopback: both protocols, output
// in several packets or datagrams, wrong passwords and their pause, servers
// that stay silent, stream for ever or answer from another address, and a
// cancel from another thread. The tests in this file own 127.70.0.0/16 and
// 127.71.0.0/16; each test has its own third number, as ctest runs them side
// by side.

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "../e2e/FakeHlds.h"
#include "QuickRconLimits.h"
#include "query/GoldSrcRcon.h"
#include "query/RconCommands.h"
#include "query/RconSession.h"
#include "query/SourceRcon.h"

namespace vistral {
namespace {

using namespace std::chrono_literals;
using e2e::FakeHlds;
using e2e::StatsCount;

constexpr std::string_view kPassword = "s3cret-word";

Endpoint At(const std::string& dotted, std::uint16_t port = 27015) {
    in_addr address{};
    inet_pton(AF_INET, dotted.c_str(), &address);
    return Endpoint{address.s_addr, port};
}

using vistral::test::QuickRconLimits;

std::string_view Name(RconProtocol protocol) {
    return protocol == RconProtocol::Source ? "source" : "goldsrc";
}

// A config line for one server of the protocol, then its settings.
std::string Server(RconProtocol protocol, const std::string& address, std::string settings) {
    return "server " + address + " " + std::string(Name(protocol)) + "\n" + settings + "\n";
}

class RconSessions : public ::testing::TestWithParam<RconProtocol> {};

// A session opened with the right password on a running fakehlds.
struct Opened {
    Opened(RconProtocol protocol, const std::string& address, const std::string& settings,
           RconLimits limits = QuickRconLimits())
        : fake(Server(protocol, address,
                      "rcon_password " + std::string(kPassword) + "\n" + settings)),
          session(MakeRconSession(protocol, At(address), limits, failures)) {}

    FakeHlds fake;
    RconFailureLimit failures;
    std::unique_ptr<RconSession> session;
};

TEST_P(RconSessions, CommandsChangeTheGameTheQueriesReport) {
    const std::string address = GetParam() == RconProtocol::Source ? "127.70.1.1" : "127.70.1.2";
    Opened c(GetParam(), address,
             "name Console Arena\nmap de_dust2\nplayer 3 Alice\nplayer 5 Bob the Builder\n"
             "player 1 Carol\nmaplist de_dust2 cs_office de_inferno");
    ASSERT_TRUE(c.fake.ready()) << c.fake.Errors();
    ASSERT_TRUE(c.session->Open(std::string(kPassword)).ok());

    const RconResult status = c.session->Run("status");
    ASSERT_TRUE(status.ok()) << status.message;
    EXPECT_NE(status.output.find("hostname: Console Arena"), std::string::npos) << status.output;
    EXPECT_NE(status.output.find("\"Bob the Builder\""), std::string::npos) << status.output;

    EXPECT_TRUE(c.session->Run("changelevel cs_office").ok());
    EXPECT_EQ(e2e::MapNow(address), "cs_office");

    EXPECT_TRUE(c.session->Run("mp_restartgame 1").ok());
    ASSERT_TRUE(c.session->Run(*KickCommand("Bob the Builder")).ok());
    ASSERT_TRUE(c.session->Run("kick #1").ok());  // Alice
    const RconResult after = c.session->Run("status");
    ASSERT_TRUE(after.ok()) << after.message;
    EXPECT_EQ(after.output.find("Bob the Builder"), std::string::npos) << after.output;
    EXPECT_EQ(after.output.find("Alice"), std::string::npos) << after.output;
    EXPECT_NE(after.output.find("\"Carol\""), std::string::npos) << after.output;
    EXPECT_NE(after.output.find("rounds  : 1"), std::string::npos) << after.output;
    EXPECT_NE(after.output.find("map     : cs_office"), std::string::npos) << after.output;

    const RconResult unknown = c.session->Run("sv_gravity_typo 1");
    EXPECT_EQ(unknown.output, "Unknown command \"sv_gravity_typo\"\n");
}

// A long output comes whole, in order, whether it comes in one piece or in
// many small packets (Source) or datagrams (GoldSrc).
TEST_P(RconSessions, OutputInManyPiecesIsJoinedWhole) {
    std::string maplist;
    std::vector<std::string> maps;
    for (int i = 0; i < 60; ++i) {
        maps.push_back("de_map_" + std::to_string(100 + i));
        maplist += " " + maps.back();
    }
    const bool source = GetParam() == RconProtocol::Source;
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split ? "split" : "whole");
        const std::string address =
            std::string(source ? "127.70.2." : "127.70.3.") + (split ? "1" : "2");
        Opened c(GetParam(), address, "maplist" + maplist + (split ? "\nrcon_fault split" : ""));
        ASSERT_TRUE(c.fake.ready()) << c.fake.Errors();
        ASSERT_TRUE(c.session->Open(std::string(kPassword)).ok());
        const RconResult listed = c.session->Run("maps *");
        ASSERT_TRUE(listed.ok()) << listed.message;
        EXPECT_EQ(ParseMapList(listed.output), maps);
        EXPECT_TRUE(listed.output.ends_with("de_map_159.bsp\n")) << listed.output;
        // The session goes on: nothing of this output is read as the next one's.
        EXPECT_EQ(c.session->Run("nothing").output, "Unknown command \"nothing\"\n");
    }
}

TEST_P(RconSessions, WrongOrMissingPasswordIsItsOwnError) {
    const bool source = GetParam() == RconProtocol::Source;
    const struct {
        std::string settings;
        std::string tried;
    } cases[] = {
        {"rcon_password right-one", "wrong-one"},
        {"rcon_password", "anything"},  // the server has no password: every login fails
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].settings);
        const std::string address =
            std::string(source ? "127.70.4." : "127.70.5.") + std::to_string(i + 1);
        FakeHlds fake(Server(GetParam(), address, cases[i].settings));
        ASSERT_TRUE(fake.ready()) << fake.Errors();
        RconFailureLimit failures;
        auto session = MakeRconSession(GetParam(), At(address), QuickRconLimits(), failures);
        RconResult result = session->Open(cases[i].tried);
        if (result.ok()) {
            result = session->Run("status");  // GoldSrc checks the password per command
        }
        EXPECT_EQ(result.error, RconError::BadPassword) << result.message;
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.message.find(cases[i].tried), std::string::npos) << result.message;
    }
}

TEST_P(RconSessions, EndlessOutputIsCutAndTheSessionGoesOn) {
    const std::string address = GetParam() == RconProtocol::Source ? "127.70.6.1" : "127.70.6.2";
    RconLimits limits = QuickRconLimits();
    limits.command = 20s;  // the cut, not the time limit, must end it
    Opened c(GetParam(), address, "rcon_fault endless", limits);
    ASSERT_TRUE(c.fake.ready()) << c.fake.Errors();
    ASSERT_TRUE(c.session->Open(std::string(kPassword)).ok());

    const auto started = std::chrono::steady_clock::now();
    const RconResult endless = c.session->Run("status");
    EXPECT_LT(std::chrono::steady_clock::now() - started, limits.command);  // hang guard
    EXPECT_TRUE(endless.ok()) << endless.message;
    EXPECT_EQ(endless.output.size(), limits.maxOutput + kOutputCutMark.size());
    EXPECT_TRUE(endless.output.ends_with(kOutputCutMark));
    EXPECT_NE(endless.output.find("endless 0000000100 "), std::string::npos);

    // What still streams is not read as the next command's output.
    const RconResult next = c.session->Run("again");
    EXPECT_TRUE(next.output.starts_with("Unknown command \"again\"\n"))
        << next.output.substr(0, 80);
}

TEST_P(RconSessions, TooManyWrongPasswordsPauseTheServerForAMinute) {
    const std::string address = GetParam() == RconProtocol::Source ? "127.70.7.1" : "127.70.7.2";
    FakeHlds fake(Server(GetParam(), address, "rcon_password right"));
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    auto now = std::chrono::steady_clock::time_point() + 1000s;
    RconFailureLimit failures([&] { return now; });
    const auto attempt = [&](std::string password) {
        auto session = MakeRconSession(GetParam(), At(address), QuickRconLimits(), failures);
        RconResult result = session->Open(std::move(password));
        return result.ok() ? session->Run("status") : result;
    };
    for (int i = 0; i < RconFailureLimit::kMostFailures; ++i) {
        EXPECT_EQ(attempt("wrong").error, RconError::BadPassword);
        now += 10s;
    }
    // Even the right password waits: the server would ban the address.
    const RconResult held = attempt("right");
    EXPECT_EQ(held.error, RconError::TooManyFailures);
    EXPECT_NE(held.message.find("try again in 30 s"), std::string::npos) << held.message;
    now += 31s;  // the first failure has left the minute
    EXPECT_TRUE(attempt("right").ok());

    // The held try never reached the server: three wrong tries and the right one did.
    const bool source = GetParam() == RconProtocol::Source;
    const std::string kind = source ? "rcon_login" : "rcon_command";
    // Source: 4 logins and the last status; GoldSrc: 5 challenges (the held
    // try asks one) and 4 commands.
    const std::string stats = fake.WaitForStats(source ? 5 : 9);
    EXPECT_EQ(StatsCount(stats, address + ":27015", kind), 4u) << stats;
}

INSTANTIATE_TEST_SUITE_P(BothProtocols, RconSessions,
                         ::testing::Values(RconProtocol::GoldSrc, RconProtocol::Source),
                         [](const auto& param) { return std::string(Name(param.param)); });

// Only packets with the command's id are its output: a log line the server
// sends unasked (id 0) is not.
TEST(RconSourceIds, UnaskedPacketsAreNotOutput) {
    FakeHlds fake("server 127.70.12.1 source\nrcon_password pw\nrcon_fault stray_output\n");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    RconFailureLimit failures;
    SourceRcon session(At("127.70.12.1"), QuickRconLimits(), failures);
    ASSERT_TRUE(session.Open("pw").ok());
    for (const std::string command : {"first", "second"}) {
        const RconResult result = session.Run(command);
        EXPECT_TRUE(result.ok()) << result.message;
        EXPECT_EQ(result.output, "Unknown command \"" + command + "\"\n");
    }
}

// What cannot be sent as it is, is refused before anything goes out: nothing
// listens at 127.70.13.1, so a session that tried would fail otherwise.
TEST(RconInput, IsRefusedBeforeAnythingIsSent) {
    const Endpoint nobody = At("127.70.13.1");
    const struct {
        RconProtocol protocol;
        std::string password;  // empty: the step is Run, on a session never opened
        std::string command;
    } cases[] = {
        {RconProtocol::GoldSrc, "has\"quote", "status"},
        {RconProtocol::GoldSrc, "new\nline", "status"},
        {RconProtocol::Source, std::string("nul\0", 4), "status"},
        {RconProtocol::Source, std::string(kMaxRconText + 1, 'p'), "status"},
        {RconProtocol::GoldSrc, "", "status"},
        {RconProtocol::Source, "", "status"},
        {RconProtocol::Source, "", ""},
        {RconProtocol::GoldSrc, "", std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password + "|" + c.command);
        RconFailureLimit failures;
        auto session = MakeRconSession(c.protocol, nobody, QuickRconLimits(), failures);
        const RconResult result =
            c.password.empty() ? session->Run(c.command) : session->Open(c.password);
        EXPECT_EQ(result.error, RconError::BadInput) << result.message;
        if (!c.password.empty()) {
            EXPECT_EQ(result.message.find(c.password), std::string::npos);
        }
    }
}

// Servers that never finish: each ends the step with its own error within the
// step's limit, never a hang.
TEST(RconSilentServers, EachEndsWithItsOwnErrorWithinTheLimit) {
    FakeHlds fake(
        "server 127.70.8.1 source\nrcon_password pw\nrcon_fault silent\n"
        "server 127.70.8.2 goldsrc\nrcon_password pw\nrcon_fault silent\n"
        "server 127.70.8.3 silent\n");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    const struct {
        RconProtocol protocol;
        std::string address;
        bool opens;  // the step that fails is Run, not Open
        RconError error;
    } cases[] = {
        {RconProtocol::Source, "127.70.8.1", false, RconError::TimedOut},  // accepts, never answers
        {RconProtocol::GoldSrc, "127.70.8.2", true,
         RconError::TimedOut},  // challenge, then nothing
        {RconProtocol::GoldSrc, "127.70.8.3", false, RconError::ChallengeRefused},
        {RconProtocol::Source, "127.70.8.4", false, RconError::ConnectFailed},  // nobody there
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        RconFailureLimit failures;
        auto session = MakeRconSession(c.protocol, At(c.address), QuickRconLimits(), failures);
        const auto started = std::chrono::steady_clock::now();
        RconResult result = session->Open("pw");
        EXPECT_EQ(result.ok(), c.opens) << result.message;
        if (result.ok()) {
            result = session->Run("status");
        }
        EXPECT_EQ(result.error, c.error) << result.message;
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);  // hang guard
    }
}

// Datagrams from another address or another port of the same address are not
// the server's: a false refusal or challenge from there changes nothing.
TEST(RconGoldSrcReplies, FromAnyOtherSenderArePassedOver) {
    FakeHlds fake(
        "server 127.70.9.1 goldsrc\nrcon_password pw\nrcon_reply_from 127.70.9.99\n"
        "server 127.70.9.2 goldsrc\nrcon_password pw\nrcon_reply_from 127.70.9.2:27016\n");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    for (const std::string address : {"127.70.9.1", "127.70.9.2"}) {
        SCOPED_TRACE(address);
        RconFailureLimit failures;
        GoldSrcRcon session(At(address), QuickRconLimits(), failures);
        ASSERT_TRUE(session.Open("pw").ok());
        EXPECT_NE(session.Challenge(), "1");  // the false one
        const RconResult status = session.Run("status");
        EXPECT_TRUE(status.ok()) << status.message;
        EXPECT_NE(status.output.find("hostname: Fake Server"), std::string::npos);
        EXPECT_GE(session.Ignored(), 2u);
    }
}

// A challenge that is refused is asked for again once: a server that renews
// it after every command is served, one that refuses every challenge is not.
TEST(RconGoldSrcChallenge, RefusedOnceIsAskedAgainRefusedTwiceIsAnError) {
    FakeHlds fake(
        "server 127.70.10.1 goldsrc\nrcon_password pw\nrcon_fault challenge_once\n"
        "server 127.70.10.2 goldsrc\nrcon_password pw\nrcon_fault wrong_challenge\n");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    RconFailureLimit failures;
    GoldSrcRcon renewing(At("127.70.10.1"), QuickRconLimits(), failures);
    ASSERT_TRUE(renewing.Open("pw").ok());
    const std::string first = renewing.Challenge();
    EXPECT_TRUE(renewing.Run("status").ok());
    const RconResult second = renewing.Run("status");
    EXPECT_TRUE(second.ok()) << second.message;
    EXPECT_NE(renewing.Challenge(), first);
    EXPECT_EQ(StatsCount(fake.WaitForStats(5), "127.70.10.1:27015", "rcon_challenge"), 2u);

    GoldSrcRcon refusing(At("127.70.10.2"), QuickRconLimits(), failures);
    ASSERT_TRUE(refusing.Open("pw").ok());
    const RconResult refused = refusing.Run("status");
    EXPECT_EQ(refused.error, RconError::ChallengeRefused) << refused.message;
    EXPECT_EQ(failures.SecondsToWait("127.70.10.2:27015"), 0);  // not a wrong password
}

// A cancel from another thread ends a step that would wait long, at once.
TEST(RconCancel, EndsAWaitingStepFromAnotherThread) {
    FakeHlds fake(
        "server 127.70.11.1 source\nrcon_password pw\nrcon_fault silent\n"
        "server 127.70.11.2 goldsrc\nrcon_password pw\nrcon_fault silent\n");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    RconLimits patient;
    patient.auth = 60s;
    patient.command = 60s;
    for (const auto& [protocol, address] : {std::pair{RconProtocol::Source, "127.70.11.1"},
                                            std::pair{RconProtocol::GoldSrc, "127.70.11.2"}}) {
        SCOPED_TRACE(address);
        RconFailureLimit failures;
        auto session = MakeRconSession(protocol, At(address), patient, failures);
        auto step = std::async(std::launch::async, [&] {
            const RconResult opened = session->Open("pw");
            return opened.ok() ? session->Run("status") : opened;
        });
        std::this_thread::sleep_for(300ms);
        session->Cancel();
        ASSERT_EQ(step.wait_for(10s), std::future_status::ready);  // hang guard
        EXPECT_EQ(step.get().error, RconError::Cancelled);
        EXPECT_EQ(session->Run("status").error, RconError::Cancelled);
    }
}

}  // namespace
}  // namespace vistral
